/*
 * Starts cockpit-ws on a free loopback port and drives the page it serves through a WebDriver
 * browser. The browser is shared by a whole suite, while the runtime folder, the port and the
 * Cockpit process belong to one test. OpenPage starts Cockpit if the test has not, loads the page
 * and waits until it declares itself checked. The acting helpers wait for the page to settle, mark
 * their target by script, and then click or type through WebDriver using that mark.
 */
#include "CockpitPage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonValue>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Loopback.h"

namespace fs = std::filesystem;

// Stays null when the tests do not run as root, so code that may run after a skip checks it before
// use.
std::unique_ptr<WebDriver> CockpitPage::browser;

namespace {

// The dialog on top: a dialog may open another.
// A person acts once the page has settled; the mark a test puts on what it clicks
// next, one at a time.
const std::string kUnmark =
    "const top = [...document.querySelectorAll('dialog[open]')].pop();"
    "if (top ? top.getAttribute('aria-busy') === 'true' : "
    "document.querySelector('[aria-busy=true]'))"
    " return false;"
    "document.querySelectorAll('[data-zep-test]').forEach(n => "
    "n.removeAttribute('data-zep-test'));";

// A JavaScript expression for the last open dialog in document order. With none open it yields
// undefined, so scripts test the result before using it.
constexpr const char* kTopDialog = "[...document.querySelectorAll('dialog[open]')].pop()";

// A file that cannot be opened gives an empty string, which AccessibilityFindings takes as
// axe-core not being installed.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the sanitizers were told to do reaches zepuser through Cockpit.
void PassOn(const char* name, std::vector<std::string>& environment) {
    // An unset variable is left out altogether rather than passed on as an empty one.
    if (const char* value = std::getenv(name))
        environment.push_back(std::string(name) + "=" + value);
}

}  // namespace

void CockpitPage::SetUpTestSuite() {
    // SetUp skips each test in this case, so no browser is started for nothing.
    if (geteuid() != 0) return;
    browser = std::make_unique<WebDriver>();
}

void CockpitPage::TearDownTestSuite() {
    browser.reset();
}

void CockpitPage::SetUp() {
    if (geteuid() != 0) GTEST_SKIP() << "the account tools need root";
    ASSERT_TRUE(fs::exists(COCKPIT_WS))
        << "cockpit-ws is not installed (scripts/install-cockpit-deps)";
    ASSERT_TRUE(browser && browser->Ready()) << (browser ? browser->Problem() : "no browser");
    ASSERT_TRUE(fs::exists(std::string(ZEP_COCKPIT_SHARE) + "/cockpit/zep/manifest.json"));
    char pattern[] = "/tmp/zep-cockpit-XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array
    // and not a string literal.
    runtimeDir_ = mkdtemp(pattern);
    // A derived fixture must set onMachineAccounts before calling this SetUp, or the default
    // configuration is made as well.
    if (!onMachineAccounts) Configure();
}

void CockpitPage::TearDown() {
    // The picture is taken first, while Cockpit still runs and the page shows the state that
    // failed.
    if (HasFailure() && browser && browser->Ready())
        Shoot("failed-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The process goes before the folder, because that folder is its HOME.
    cockpit.reset();
    std::error_code ignored;
    if (!runtimeDir_.empty()) fs::remove_all(runtimeDir_, ignored);
}

std::vector<std::string> CockpitPage::SessionEnvironment() const {
    // The build's folder leads PATH, so its zepuser wins over an installed one. StartCockpit sets
    // share_ before it calls this.
    std::vector<std::string> environment = {
        "PATH=" + std::string(ZEPUSER_DIR) + ":/usr/sbin:/usr/bin:/sbin:/bin",
        "XDG_DATA_DIRS=" + share_ + ":/usr/share",
        "LANG=C.UTF-8",
        "ZEPADMIN_HIVE=" + hive.Path(),
    };
    // Left out for tests on the machine's own accounts, so that the temporary account root is not
    // used there.
    if (!onMachineAccounts) environment.push_back("VRNKSEC_ROOT=" + root.Dir());
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        PassOn(name, environment);
    return environment;
}

void CockpitPage::StartCockpit(bool asNobody, bool login) {
    port = loopback::FreePort();
    share_ = ZEP_COCKPIT_SHARE;
    std::vector<std::string> command;
    if (asNobody) {
        // A copy that nobody may read, as the build may lie in a folder only root enters.
        share_ = runtimeDir_ + "/share";
        fs::create_directories(share_);
        fs::copy(std::string(ZEP_COCKPIT_SHARE) + "/cockpit", share_ + "/cockpit",
                 fs::copy_options::recursive);
        for (const auto& entry : fs::recursive_directory_iterator(runtimeDir_))
            chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        // The recursive walk visits what lies below the folder but not the folder itself, which
        // mkdtemp created with mode 0700; without this, nobody could not enter it.
        chmod(runtimeDir_.c_str(), 0755);
        // The arguments added below follow these words, so setpriv gives up root's user, group and
        // extra groups and then runs cockpit-ws.
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.insert(command.end(), {COCKPIT_WS, "--no-tls", "--address", "127.0.0.1", "--port",
                                   std::to_string(port)});
    // With this option the bridge runs as a ready local session; without it the visitor has to
    // pass Cockpit's login page.
    if (!login) command.push_back("--local-session=cockpit-bridge");
    std::vector<std::string> environment = SessionEnvironment();
    environment.push_back("HOME=" + runtimeDir_);
    cockpit = std::make_unique<ChildProcess>(command, environment);
    ASSERT_TRUE(cockpit->Started());
    // The port opens some time after the process starts, so it is tried up to 100 times, 50 ms
    // apart, for about five seconds in all.
    for (int i = 0; i < 100 && !loopback::Listening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(loopback::Listening(port)) << "cockpit-ws did not listen";
}

std::string CockpitPage::Url() const {
    return "http://127.0.0.1:" + std::to_string(port) + "/cockpit/@localhost/zep/index.html";
}

void CockpitPage::OpenPage() {
    // A test that needs other options calls StartCockpit itself first, and that process is kept.
    if (!cockpit) StartCockpit();
    browser->Go(Url());
    ASSERT_TRUE(browser->WaitFor("return document.body.dataset.checked === 'true'"))
        << "the page never came: " << PageText();
}

std::string CockpitPage::PageText() {
    return browser->Script("return document.body ? document.body.innerText : ''")
        .toString()
        .toStdString();
}

std::string CockpitPage::DialogText() {
    return browser->Script(std::string("const d = ") + kTopDialog + "; return d ? d.innerText : ''")
        .toString()
        .toStdString();
}

void CockpitPage::AwaitText(const std::string& text, bool inDialog) {
    const std::string where = inDialog ? kTopDialog : "document.body";
    // The text travels as a script argument instead of being pasted into the script, so quotes in
    // it cannot break the JavaScript.
    const bool came = browser->WaitFor(
        "const n = " + where + "; return !!n && n.innerText.includes(arguments[0]);", 15000,
        QJsonArray{QString::fromStdString(text)});
    EXPECT_TRUE(came) << "never shown: " << text << "\nshown:\n"
                      << (inDialog ? DialogText() : PageText());
}

void CockpitPage::ClickOn(const std::string& selector) {
    const std::string element = browser->Find(selector);
    ASSERT_FALSE(element.empty()) << "nothing is " << selector << "\nshown:\n" << PageText();
    browser->Click(element);
}

void CockpitPage::ClickButton(const std::string& label, bool inDialog) {
    // The button is marked so that WebDriver clicks it as a person would.
    const std::string scope = inDialog ? kTopDialog : "document.body";
    // While the page or top dialog is busy, kUnmark returns false and the wait goes on. Afterwards
    // it removes old marks, so the selector used below can match only this button. The trimmed
    // label must match in full, and disabled buttons are passed over until they become enabled.
    const bool marked =
        browser->WaitFor(kUnmark + "const scope = " + scope +
                             "; const b = scope && [...scope.querySelectorAll('button')]"
                             ".find(n => n.textContent.trim() === arguments[0] && !n.disabled);"
                             "if (b) b.setAttribute('data-zep-test', 'here'); return !!b;",
                         15000, QJsonArray{QString::fromStdString(label)});
    ASSERT_TRUE(marked) << "no button " << label << "\nshown:\n"
                        << (inDialog ? DialogText() : PageText());
    ClickOn("[data-zep-test]");
}

void CockpitPage::TypeInto(const std::string& label, const std::string& text) {
    // The field is reached through its label: htmlFor names the input's id, so a label not tied to
    // a field counts as not found.
    const bool marked =
        browser->WaitFor(kUnmark + "const d = " + kTopDialog +
                             "; const l = d && [...d.querySelectorAll('label')]"
                             ".find(n => n.textContent.trim() === arguments[0]);"
                             "const f = l && document.getElementById(l.htmlFor);"
                             "if (f) f.setAttribute('data-zep-test', 'here'); return !!f;",
                         15000, QJsonArray{QString::fromStdString(label)});
    ASSERT_TRUE(marked) << "no field " << label << "\nshown:\n" << DialogText();
    const std::string field = browser->Find("[data-zep-test]");
    browser->Click(field);
    browser->Type(field, text);
}

void CockpitPage::TypeIntoPage(const std::string& selector, const std::string& text) {
    const std::string field = browser->Find(selector);
    ASSERT_FALSE(field.empty()) << "nothing is " << selector;
    browser->Click(field);
    browser->Type(field, text);
}

void CockpitPage::ChooseRow(const std::string& text) {
    // Searches the top dialog, or the whole document when none is open. Unlike button labels, the
    // row's text is compared untrimmed.
    const bool marked =
        browser->WaitFor(kUnmark + "const scope = " + kTopDialog +
                             " || document;"
                             "const r = [...scope.querySelectorAll('[role=option]')]"
                             ".find(n => n.textContent === arguments[0]);"
                             "if (r) r.setAttribute('data-zep-test', 'here'); return !!r;",
                         15000, QJsonArray{QString::fromStdString(text)});
    ASSERT_TRUE(marked) << "no row " << text << "\nshown:\n" << PageText();
    const std::string row = browser->Find("[data-zep-test]");
    browser->Click(row);
}

void CockpitPage::AwaitNoDialog() {
    EXPECT_TRUE(browser->WaitFor("return !document.querySelector('dialog[open]')"))
        << "the dialog stayed:\n"
        << DialogText();
}

std::string CockpitPage::AccessibilityFindings() {
    const std::string axe = ReadWhole(AXE_SCRIPT);
    if (axe.empty()) return "axe-core is not installed (scripts/install-cockpit-deps)";
    // This must run before axe is used, and again after each page load. The line break keeps a
    // closing comment in the script from swallowing the return.
    browser->Script(axe + "\nreturn true;");
    // The script returns a promise, whose resolved value WebDriver hands back. Only serious and
    // critical violations are listed, joined by line breaks, so an empty string means none.
    const QJsonValue findings = browser->Script(
        "return axe.run(document, {resultTypes: ['violations']}).then(r => r.violations"
        ".filter(v => v.impact === 'serious' || v.impact === 'critical')"
        ".map(v => v.id + ' (' + v.impact + '): ' + v.nodes.map(n => n.target.join(' ')).join(', "
        "'))"
        ".join('\\n'));");
    // A result that is not a string becomes a message of its own, so a failed run cannot pass for
    // a page without findings.
    return findings.isString() ? findings.toString().toStdString() : "axe did not run";
}

void CockpitPage::Shoot(const std::string& name) {
    fs::create_directories(SCREENSHOT_DIR);
    browser->Screenshot(std::string(SCREENSHOT_DIR) + "/" + name + ".png");
}
