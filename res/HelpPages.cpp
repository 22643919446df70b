/*
 * Holds the HTML help for the main window as one string literal, which ZepResources enters under
 * the title ZEP Administrator Help.
 */
#include "res/HelpPages.h"

const char* MainWindowHelp() {
    // In this raw string, line breaks, quotes and backslashes stand as typed, and the text ends at
    // the first closing parenthesis directly followed by a double quote, so that pair must not
    // occur within the page. The page describes behaviour kept elsewhere: its part on opening the
    // window matches the questions of CheckUserConsistency and has to change with them.
    return R"(<h2>ZEP Administrator</h2>
<p>ZEP Administrator keeps the list of the people who may use ZEP on this machine,
and what ZEP knows about each of them.</p>
<h3>The main window</h3>
<p>The <b>Users</b> list shows every ZEP user, named as chosen under <b>Options</b>:
by user name, by full name, or by both.</p>
<ul>
<li><b>ADD</b> makes a ZEP user: pick an account of this machine that is not yet a
ZEP user, or type its name, or create a new account first.</li>
<li><b>EDIT</b>, or a double click on a user, opens the user's details: home
directory, administrator rights within ZEP, the template user whose environment
the user shares, and the user's environment variables.</li>
<li><b>DEL</b> removes the selected user from ZEP after you confirm. The account
itself stays on the machine. A user who is the template of others cannot be
removed until those users name another template.</li>
<li><b>Options</b> sets how users are named, whether ADD asks for a typed name, and
the authentication domain.</li>
</ul>
<h3>When the window opens</h3>
<p>ZEP Administrator checks every ZEP user against the machine's accounts. For a user
whose account was deleted, or who was taken out of the group ZEP_USERS, it asks
whether to remove the user from ZEP as well.</p>
<h3>Closing</h3>
<p><b>OK</b>, <b>Cancel</b> and Escape close the window. Every change has already
been stored by then.</p>
<p>The window menu (Alt+Space, or a right click on the window) holds
<b>About ZEP Administrator</b>.</p>)";
}
