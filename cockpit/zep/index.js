/* global cockpit */
import { zepuser, asCheck, DONE, NO_ANSWER } from "./zepuser.js";
import { UserList } from "./userlist.js";
import {
    element, button, field, checkbox, alertBox, openDialog, messageBox, askYesNo
} from "./dialogs.js";

const TITLE = "ZEP users";
const NAME_DISPLAYS = ["User Name", "Full Name", "User Name (Full Name)", "Full Name(User Name)"];

const state = { users: [], mode: "account", texts: {}, options: null };
let list = null;

const $ = id => document.getElementById(id);

function formatted(text, value) {
    // A function, so that "$&" in a name stays as it is.
    return (text || "%s").replace("%s", () => value);
}

// A message above the list; kind "danger" for what went wrong.
function notice(text, kind = "danger", action) {
    const box = alertBox(text, kind);
    if (action) {
        const actions = element("div", "pf-c-alert__action-group");
        actions.appendChild(button(action.label, "link pf-m-inline", () => {
            box.remove();
            action.run();
        }));
        box.appendChild(actions);
    }
    $("zep-notices").replaceChildren(box);
}

function clearNotices() {
    $("zep-notices").replaceChildren();
}

// zepuser's words for a person here: its hints at its own switches mean nothing on
// the page.
function words(report) {
    return report.msg.replace(/ \(--[^)]*\)/g, "");
}

// What a refusal or a silent account system said, shown in the dialog that asked.
function said(controls, result) {
    controls.problem(words(result.report), result.status === NO_ANSWER ? "warning" : "danger");
}

// Runs a change; true when done. Otherwise the dialog shows why and nothing changed.
async function change(controls, args, input) {
    const result = await zepuser(args, input);
    if (result.status === DONE) return true;
    said(controls, result);
    return false;
}

// Shows what a change would do, changing nothing.
async function preview(controls, args, input) {
    const result = await zepuser(asCheck(args), input);
    if (result.status !== DONE) {
        said(controls, result);
        return false;
    }
    const { msg, before, after } = result.report;
    const lines = [msg, "before: " + JSON.stringify(before, null, 1),
        "after: " + JSON.stringify(after, null, 1)];
    controls.problem(lines.join("\n"), "info");
    return false;
}

// The list is marked busy while it is asked for again: a reader waits, and so does a
// click, for the rows that are coming.
async function loadUsers(keepName) {
    const users = $("zep-users");
    users.setAttribute("aria-busy", "true");
    try {
        return await fillUsers(keepName);
    } finally {
        users.removeAttribute("aria-busy");
    }
}

async function fillUsers(keepName) {
    const result = await zepuser(["list"]);
    if (result.status !== DONE) {
        notice(words(result.report), result.status === NO_ANSWER ? "warning" : "danger");
        return false;
    }
    state.mode = result.report.mode;
    state.users = result.report.users;
    $("zep-mode").textContent = state.mode === "account"
        ? "Account mode: every ZEP user is an account of this machine."
        : "Registry-password mode: ZEP users exist only as records.";
    list.setEntries(state.users.map(u => ({ name: u.name, display: u.display })), keepName);
    $("zep-count").textContent = state.users.length === 1
        ? "1 ZEP user"
        : state.users.length + " ZEP users";
    return true;
}

async function loadOptions() {
    const result = await zepuser(["options", "--diff", "--check"]);
    if (result.status === DONE) state.options = result.report.before;
    return result.status === DONE;
}

async function loadTexts() {
    const result = await zepuser(["texts"]);
    if (result.status === DONE) state.texts = result.report.texts;
}

// --- Add -------------------------------------------------------------------------

async function add() {
    if (state.mode === "registry-password") return newAccount();
    if (state.options && state.options.add_by_name) return addByName();
    return pickAccount();
}

async function madeZepUser(name) {
    clearNotices();
    await loadUsers(name);
    list.focus();
}

async function addByName() {
    const form = element("form", "pf-c-form");
    form.addEventListener("submit", event => event.preventDefault());
    const name = field(form, "User Name", { autocomplete: "off" });
    const closed = await openDialog({
        title: "Set up user for ZEP",
        body: form,
        actions: [
            {
                label: "OK",
                kind: "primary",
                run: async controls => {
                    const user = name.value.trim();
                    if (!user) {
                        controls.problem(state.texts.name_required);
                        return false;
                    }
                    return change(controls, ["set", user, "--new"]);
                }
            },
            { label: "Choose from List", run: () => true },
            { label: "Create New User", run: () => true },
        ],
        onOpen: () => name.focus(),
    });
    if (closed === "OK") return madeZepUser(name.value.trim());
    if (closed === "Choose from List") return pickAccount();
    if (closed === "Create New User") return newAccount();
}

async function pickAccount() {
    const result = await zepuser(["accounts"]);
    if (result.status !== DONE) {
        await messageBox(TITLE, words(result.report));
        return;
    }
    const body = element("div");
    const heading = element("h2", "pf-c-title pf-m-md", "Existing users not on ZEP");
    heading.id = "zep-pick-heading";
    const find = element("input", "pf-c-form-control");
    find.type = "search";
    find.setAttribute("aria-label", "Find accounts");
    find.placeholder = "Find accounts";
    body.append(heading, find);
    let ok = null;
    const accounts = new UserList(body, {
        label: "Existing users not on ZEP",
        short: true,
        onChoose: () => ok && ok.click(),
    });
    accounts.setEntries(result.report.accounts.map(a => ({ name: a.name, display: a.display })));
    find.addEventListener("input", () => accounts.filter(find.value));
    if (result.report.directory)
        body.appendChild(element("p", "pf-c-content",
                                 "Directory accounts are not listed; add them by name (Options)."));
    let chosen = null;
    const closed = await openDialog({
        title: "Set up user for ZEP",
        body,
        actions: [
            {
                label: "OK",
                kind: "primary",
                run: async controls => {
                    const entry = accounts.selectedEntry();
                    if (!entry) {
                        controls.problem(state.texts.select_user);
                        return false;
                    }
                    chosen = entry.name;
                    return change(controls, ["set", entry.name, "--new"]);
                }
            },
            { label: "Create new user", run: () => true },
        ],
        onOpen: controls => {
            ok = controls.dialog.querySelector(".pf-c-modal-box__footer .pf-m-primary");
            accounts.focus();
        },
    });
    if (closed === "OK") return madeZepUser(chosen);
    if (closed === "Create new user") return newAccount();
}

// The account dialog: empty for a new account or record, or a record's as stored.
function accountForm(record) {
    const form = element("form", "pf-c-form");
    form.addEventListener("submit", event => event.preventDefault());
    const personal = element("fieldset");
    personal.appendChild(element("legend", "pf-c-title pf-m-md", "Personal Details"));
    const text = value => ({ value: value || "", autocomplete: "off" });
    const fields = { name: field(personal, "User Name", text(record && record.name)) };
    fields.name.readOnly = !!record;
    // An account of the machine takes no full name from here; a record keeps it.
    if (state.mode === "registry-password")
        fields.fullName = field(personal, "Full Name", text(record && record.full_name));
    fields.description = field(personal, "Description", text(record && record.description));
    const account = element("fieldset");
    account.appendChild(element("legend", "pf-c-title pf-m-md", "Account Details"));
    fields.password = field(account, "Password", { type: "password", autocomplete: "new-password" });
    fields.confirm = field(account, "Confirm", { type: "password", autocomplete: "new-password" });
    fields.home = field(account, "Home Path", text(record && record.home));
    form.append(personal, account);
    return { form, fields };
}

// The new account's arguments, or null with the reason shown.
function newAccountArgs(controls, fields) {
    const name = fields.name.value.trim();
    if (!name) {
        controls.problem(state.texts.name_required);
        return null;
    }
    if (fields.password.value !== fields.confirm.value) {
        controls.problem(state.texts.password_mismatch);
        return null;
    }
    const args = ["set", name, "--create-account", "--new", "--password-stdin"];
    if (fields.fullName && fields.fullName.value) args.push("--full-name", fields.fullName.value);
    if (fields.description.value) args.push("--description", fields.description.value);
    if (fields.home.value.trim()) args.push("--home", fields.home.value.trim());
    return args;
}

async function newAccount() {
    const { form, fields } = accountForm();
    const password = () => fields.password.value + "\n";
    const closed = await openDialog({
        title: "Add a new user to the system",
        body: form,
        actions: [
            {
                label: "OK",
                kind: "primary",
                run: async controls => {
                    const args = newAccountArgs(controls, fields);
                    return args !== null && change(controls, args, password());
                }
            },
            {
                label: "Show changes",
                run: async controls => {
                    const args = newAccountArgs(controls, fields);
                    return args !== null && preview(controls, args, password());
                }
            },
        ],
        onOpen: () => fields.name.focus(),
    });
    // The typed password leaves the page with the dialog.
    fields.password.value = "";
    fields.confirm.value = "";
    if (closed === "OK") return madeZepUser(fields.name.value.trim());
}

// A record's own details, as the user details dialog changes them: only what was
// changed is sent, the password only when one was typed. The home stored, or null.
async function recordDetails(user) {
    const { form, fields } = accountForm(user);
    const args = controls => {
        if (fields.password.value !== fields.confirm.value) {
            controls.problem(state.texts.password_mismatch);
            return null;
        }
        const wanted = ["set", user.name];
        if (fields.fullName.value !== user.full_name)
            wanted.push("--full-name", fields.fullName.value);
        if (fields.description.value !== user.description)
            wanted.push("--description", fields.description.value);
        if (fields.home.value.trim() !== user.home) wanted.push("--home", fields.home.value.trim());
        if (fields.password.value) wanted.push("--password-stdin");
        return wanted;
    };
    let stored = null;
    const closed = await openDialog({
        title: formatted(state.texts.edit_details_for, user.name),
        body: form,
        actions: [{
            label: "OK",
            kind: "primary",
            run: async controls => {
                const wanted = args(controls);
                if (!wanted) return false;
                if (wanted.length > 2 &&
                    !await change(controls, wanted, fields.password.value + "\n"))
                    return false;
                stored = fields.home.value.trim();
                user.full_name = fields.fullName.value;
                user.description = fields.description.value;
                return true;
            }
        }],
        onOpen: () => fields.fullName.focus(),
    });
    fields.password.value = "";
    fields.confirm.value = "";
    return closed === "OK" ? stored : null;
}

// --- Delete ----------------------------------------------------------------------

async function remove() {
    const entry = list.selectedEntry();
    if (!entry) return;
    if (!await messageBox(TITLE, formatted(state.texts.confirm_delete, entry.name),
                          { withCancel: true }))
        return;
    const result = await zepuser(["delete", entry.name]);
    if (result.status !== DONE) {
        await messageBox(TITLE, words(result.report));
    } else {
        clearNotices();
    }
    await loadUsers();
    list.focus();
}

// --- Details ---------------------------------------------------------------------

function variableDialog(title, name, value, named) {
    const form = element("form", "pf-c-form");
    form.addEventListener("submit", event => event.preventDefault());
    const nameField = field(form, "Name:", { value: name, autocomplete: "off" });
    nameField.readOnly = !named;
    const valueField = field(form, "Value:", { value, autocomplete: "off" });
    let result = null;
    return openDialog({
        title,
        body: form,
        actions: [{
            label: "OK",
            kind: "primary",
            run: controls => {
                const wanted = nameField.value;
                if (!wanted) {
                    controls.problem(state.texts.envvar_needs_name);
                    return false;
                }
                if (wanted.includes("=")) {
                    controls.problem(state.texts.envvar_name_equals);
                    return false;
                }
                result = { name: wanted, value: valueField.value };
                return true;
            }
        }],
        onOpen: () => (named ? nameField : valueField).focus(),
    }).then(() => result);
}

function sameName(a, b) {
    return a.toLowerCase() === b.toLowerCase();
}

async function edit(entry) {
    if (!entry) entry = list.selectedEntry();
    if (!entry) return;
    const fresh = await zepuser(["show", entry.name]);
    if (fresh.status !== DONE) {
        await messageBox(TITLE, words(fresh.report));
        return;
    }
    const user = fresh.report.users[0];
    const variables = new Map(Object.entries(user.env));

    const form = element("form", "pf-c-form");
    form.addEventListener("submit", event => event.preventDefault());
    const general = element("fieldset");
    general.appendChild(element("legend", "pf-c-title pf-m-md", "General"));
    const home = field(general, "Home directory", { value: user.home, autocomplete: "off" });
    const admin = checkbox(general, "Give Administrator Rights", user.admin);
    if (state.mode === "registry-password") {
        const details = button("User Details", "secondary");
        details.addEventListener("click", async () => {
            const stored = await recordDetails(user);
            if (stored === null) return;
            // What was just stored is what this dialog has now, not the old home.
            user.home = stored;
            home.value = stored;
            await loadUsers(user.name);
            details.focus();
        });
        general.appendChild(details);
    }

    const environment = element("fieldset");
    environment.appendChild(element("legend", "pf-c-title pf-m-md", "Environment"));
    const sameAs = checkbox(environment, "Same as", user.same_as !== null);
    const template = element("select", "pf-c-form-control");
    template.setAttribute("aria-label", "Template user");
    // Only a user without a template of its own can be one.
    const templates = state.users.filter(u => u.name !== user.name && u.same_as === null);
    template.appendChild(new Option("", ""));
    for (const u of templates) template.appendChild(new Option(u.display, u.name));
    if (user.same_as) {
        const found = templates.find(u => sameName(u.name, user.same_as));
        template.value = found ? found.name : "";
    }
    environment.appendChild(template);

    const table = element("table", "pf-c-table pf-m-compact pf-m-grid-md zep-variables");
    table.setAttribute("aria-label", "Environment variables");
    const head = element("thead");
    const headRow = element("tr");
    for (const text of ["Name", "Value"]) {
        const th = element("th", null, text);
        th.scope = "col";
        headRow.appendChild(th);
    }
    headRow.appendChild(element("td"));
    head.appendChild(headRow);
    const rows = element("tbody");
    table.append(head, rows);
    const addVariable = button("Add variable", "secondary");
    environment.append(table, addVariable);

    const envButtons = () => [addVariable, ...rows.querySelectorAll("button")];
    const ownEnvironment = () => {
        template.disabled = !sameAs.checked;
        envButtons().forEach(b => { b.disabled = sameAs.checked });
    };
    // The table is drawn anew; the focus goes back to the variable just handled.
    const showVariables = focusName => {
        rows.replaceChildren();
        for (const [name, value] of [...variables].sort((a, b) => a[0] < b[0] ? -1 : 1)) {
            const row = element("tr");
            row.append(element("td", null, name), element("td", null, value));
            const cell = element("td", "pf-c-table__action");
            const actions = element("div", "zep-inline");
            cell.appendChild(actions);
            const editButton = button("Edit", "link");
            editButton.setAttribute("aria-label", "Edit " + name);
            editButton.addEventListener("click", async () => {
                const changed = await variableDialog("Change Environment Variable", name, value,
                                                     false);
                if (changed) variables.set(name, changed.value);
                showVariables(name);
            });
            const deleteButton = button("Delete", "link pf-m-danger");
            deleteButton.setAttribute("aria-label", "Delete " + name);
            deleteButton.addEventListener("click", () => {
                variables.delete(name);
                showVariables(null);
            });
            actions.append(editButton, deleteButton);
            row.appendChild(cell);
            rows.appendChild(row);
            if (focusName === name) editButton.dataset.focus = "true";
        }
        ownEnvironment();
        if (focusName !== undefined)
            (rows.querySelector("[data-focus]") || addVariable).focus();
    };
    addVariable.addEventListener("click", async () => {
        const added = await variableDialog(state.texts.add_envvar || "Add", "", "", true);
        if (added) {
            for (const name of variables.keys())
                if (sameName(name, added.name)) variables.delete(name);
            variables.set(added.name, added.value);
        }
        showVariables(added ? added.name : null);
    });
    sameAs.addEventListener("change", ownEnvironment);
    showVariables();
    form.append(general, environment);

    // Only what the person changed: a stored value the dialog would not take again (a
    // relative home, a variable named with "=") stays as it is.
    const args = () => {
        const wanted = ["set", user.name];
        if (home.value.trim() !== user.home) wanted.push("--home", home.value.trim());
        if (admin.checked !== user.admin) wanted.push("--admin", admin.checked ? "yes" : "no");
        if (!sameAs.checked && user.same_as !== null) wanted.push("--no-same-as");
        else if (sameAs.checked && template.value && template.value !== user.same_as)
            wanted.push("--same-as", template.value);
        for (const [name, value] of variables)
            if (user.env[name] !== value) wanted.push("--env", name + "=" + value);
        // A variable spelt anew is unset in its old spelling and set in the new one.
        for (const name of Object.keys(user.env))
            if (!variables.has(name)) wanted.push("--unset-env", name);
        return wanted;
    };
    const closed = await openDialog({
        title: (state.texts.details_for || "") + user.name,
        body: form,
        actions: [
            { label: "OK", kind: "primary", run: controls => change(controls, args()) },
            { label: "Show changes", run: controls => preview(controls, args()) },
        ],
        onOpen: () => home.focus(),
    });
    if (closed === "OK") {
        await loadUsers(user.name);
        list.focus();
    }
}

// --- Options ---------------------------------------------------------------------

async function options() {
    if (!await loadOptions()) {
        await messageBox(TITLE, "The options could not be read.");
        return;
    }
    const current = state.options;
    const form = element("form", "pf-c-form");
    form.addEventListener("submit", event => event.preventDefault());
    const group = element("div", "pf-c-form__group");
    const label = element("label", "pf-c-form__label", "Name Display");
    label.htmlFor = "zep-name-display";
    const display = element("select", "pf-c-form-control");
    display.id = "zep-name-display";
    NAME_DISPLAYS.forEach((text, index) => display.appendChild(new Option(text, String(index))));
    display.value = String(current.name_display);
    group.append(label, display);
    form.appendChild(group);
    const domain = field(form, "Authentication Domain",
                         { value: current.domain || "", autocomplete: "off" });
    // The domain is the account system's: there is none to choose in registry mode.
    domain.disabled = state.mode === "registry-password";
    const byName = checkbox(form, "Add User by name (not from list)", current.add_by_name);
    const args = () => {
        const wanted = ["options", "--name-display", display.value,
            "--add-by-name", byName.checked ? "yes" : "no"];
        if (!domain.disabled) {
            const text = domain.value.trim();
            if (text) wanted.push("--domain", text);
            else wanted.push("--no-domain");
        }
        return wanted;
    };
    let report = null;
    const closed = await openDialog({
        title: "ZEP Administrator Options",
        body: form,
        actions: [
            {
                label: "OK",
                kind: "primary",
                run: async controls => {
                    // As the dialog: a new domain could stop every ZEP account working.
                    if (!domain.disabled && domain.value.trim() !== (current.domain || "") &&
                        !await askYesNo("ZEP Administrator Options", state.texts.domain_changed))
                        return false;
                    const result = await zepuser(args());
                    if (result.status !== DONE) {
                        said(controls, result);
                        return false;
                    }
                    report = result.report;
                    return true;
                }
            },
            { label: "Show changes", run: controls => preview(controls, args()) },
        ],
        onOpen: () => display.focus(),
    });
    if (closed !== "OK") return;
    await loadOptions();
    await loadUsers();
    if (report.msg.includes(state.texts.restart_service))
        await messageBox(TITLE, state.texts.restart_service);
    list.focus();
}

// --- The check -------------------------------------------------------------------

// Each record whose account is not in order is offered for deletion, one question at a
// time, as the program asks at its start.
async function review(offered) {
    for (const finding of offered) {
        const question = finding.reason === "account gone" ? state.texts.account_gone
                                                           : state.texts.left_group;
        if (!await askYesNo("Check accounts", formatted(question, finding.name))) continue;
        const result = await zepuser(["delete", finding.name]);
        if (result.status !== DONE) await messageBox("Check accounts", words(result.report));
    }
    clearNotices();
    await loadUsers();
    list.focus();
}

async function check(atStart) {
    const result = await zepuser(["check", "--check"]);
    if (result.status !== DONE) {
        notice(words(result.report), result.status === NO_ANSWER ? "warning" : "danger");
        return;
    }
    const offered = result.report.offered;
    if (offered.length === 0) {
        if (!atStart) await messageBox("Check accounts", result.report.msg);
        return;
    }
    if (atStart)
        notice(result.report.msg, "warning",
               { label: "Review", run: guarded(() => review(offered)) });
    else
        await review(offered);
}

// --- The page --------------------------------------------------------------------

// One action at a time, however fast the clicks; what goes wrong outside a dialog
// (the session gone, zepuser missing) is said above the list.
let acting = false;
function guarded(action) {
    return async (...args) => {
        if (acting) return;
        acting = true;
        try {
            await action(...args);
        } catch (error) {
            notice(String(error.message || error));
        } finally {
            acting = false;
        }
    };
}

function showAccessNeeded() {
    $("zep-access").hidden = false;
    $("zep-users").hidden = true;
}

async function openUsers() {
    $("zep-access").hidden = true;
    $("zep-users").hidden = false;
    list = new UserList($("zep-user-list"), {
        label: "Users",
        onChoose: guarded(entry => edit(entry)),
        onSelect: entry => {
            $("zep-edit").disabled = !entry;
            $("zep-delete").disabled = !entry;
        },
    });
    $("zep-filter").addEventListener("input", event => list.filter(event.target.value));
    $("zep-add").addEventListener("click", guarded(add));
    $("zep-edit").addEventListener("click", guarded(() => edit()));
    $("zep-delete").addEventListener("click", guarded(remove));
    $("zep-options").addEventListener("click", guarded(options));
    $("zep-check").addEventListener("click", guarded(() => check(false)));
    const removeByKey = guarded(remove);
    list.box.addEventListener("keydown", event => {
        if (event.key === "Delete") removeByKey();
    });
    // The list is there to use while the check looks at every account behind it.
    try {
        await Promise.all([loadTexts(), loadOptions()]);
        const listed = await loadUsers();
        document.body.dataset.ready = "true";
        if (listed) await check(true);
    } catch (error) {
        notice(String(error.message || error));
    }
    document.body.dataset.ready = "true";
    document.body.dataset.checked = "true";
}

function start() {
    const permission = cockpit.permission({ admin: true });
    let opened = false;
    const decide = () => {
        if (permission.allowed === false) {
            showAccessNeeded();
            document.body.dataset.ready = "true";
            document.body.dataset.checked = "true";
        } else if (permission.allowed === true && !opened) {
            opened = true;
            openUsers();
        }
    };
    permission.addEventListener("changed", decide);
    decide();
}

start();
