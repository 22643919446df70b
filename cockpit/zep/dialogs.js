// Dialogs in PatternFly's modal box, on the browser's own modal dialog: focus stays in
// it, Escape cancels, and a screen reader hears its title. Every text is set as text.

let dialogCount = 0;

export function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
}

export function button(label, kind, onClick) {
    const node = element("button", "pf-c-button pf-m-" + kind, label);
    node.type = "button";
    if (onClick) node.addEventListener("click", onClick);
    return node;
}

// A labelled field in a form; returns the input.
export function field(form, label, { type = "text", value = "", autocomplete } = {}) {
    const id = "zep-field-" + (++dialogCount);
    const group = element("div", "pf-c-form__group");
    const labelBox = element("div", "pf-c-form__group-label");
    const labelNode = element("label", "pf-c-form__label");
    labelNode.htmlFor = id;
    labelNode.appendChild(element("span", "pf-c-form__label-text", label));
    labelBox.appendChild(labelNode);
    const control = element("div", "pf-c-form__group-control");
    const input = element("input", "pf-c-form-control");
    input.type = type;
    input.id = id;
    input.value = value;
    if (autocomplete) input.autocomplete = autocomplete;
    control.appendChild(input);
    group.append(labelBox, control);
    form.appendChild(group);
    return input;
}

export function checkbox(form, label, checked) {
    const id = "zep-field-" + (++dialogCount);
    const group = element("div", "pf-c-form__group");
    const box = element("div", "pf-c-check");
    const input = element("input", "pf-c-check__input");
    input.type = "checkbox";
    input.id = id;
    input.checked = checked;
    const labelNode = element("label", "pf-c-check__label", label);
    labelNode.htmlFor = id;
    box.append(input, labelNode);
    group.appendChild(box);
    form.appendChild(group);
    return input;
}

export function alertBox(text, kind = "danger", title) {
    const box = element("div", "pf-c-alert pf-m-inline pf-m-" + kind);
    box.setAttribute("role", kind === "danger" ? "alert" : "status");
    const heading = element("p", "pf-c-alert__title zep-message", title || text);
    box.appendChild(heading);
    if (title) box.appendChild(element("div", "pf-c-alert__description zep-message", text));
    return box;
}

// Opens a modal dialog. body is a node; actions are [{ label, kind, run }] where run
// returns true (or a promise of it) to close the dialog. Resolves with the label of
// the action that closed it, or null for Cancel.
export function openDialog({ title, body, actions, cancel = "Cancel", onOpen }) {
    return new Promise(resolve => {
        const id = "zep-dialog-" + (++dialogCount);
        const dialog = element("dialog", "pf-c-modal-box pf-m-md");
        dialog.setAttribute("aria-labelledby", id + "-title");
        const header = element("header", "pf-c-modal-box__header");
        const heading = element("h1", "pf-c-modal-box__title", title);
        heading.id = id + "-title";
        header.appendChild(heading);
        const bodyBox = element("div", "pf-c-modal-box__body");
        const problems = element("div");
        problems.setAttribute("aria-live", "assertive");
        bodyBox.append(problems, body);
        const footer = element("footer", "pf-c-modal-box__footer");
        dialog.append(header, bodyBox, footer);

        let closedWith = null;
        const buttons = [];
        const finish = label => {
            closedWith = label;
            dialog.close();
        };
        const controls = {
            problem(text, kind) {
                problems.replaceChildren(alertBox(text, kind));
            },
            clear() {
                problems.replaceChildren();
            },
            dialog,
        };
        for (const action of actions) {
            const node = button(action.label, action.kind || "secondary", async () => {
                controls.clear();
                buttons.forEach(b => { b.disabled = true });
                dialog.setAttribute("aria-busy", "true");
                try {
                    if (await action.run(controls)) finish(action.label);
                } catch (error) {
                    controls.problem(String(error.message || error));
                } finally {
                    buttons.forEach(b => { b.disabled = false });
                    dialog.removeAttribute("aria-busy");
                }
            });
            buttons.push(node);
            footer.appendChild(node);
        }
        if (cancel) {
            const node = button(cancel, "link", () => finish(null));
            buttons.push(node);
            footer.appendChild(node);
        }
        // Enter in a field is the first action, as a dialog's default button.
        dialog.addEventListener("keydown", event => {
            if (event.key === "Enter" && event.target.tagName === "INPUT" &&
                event.target.type !== "checkbox" && buttons.length && !buttons[0].disabled) {
                event.preventDefault();
                buttons[0].click();
            }
        });
        // Escape while an action runs would lose what it answers.
        dialog.addEventListener("cancel", event => {
            if (dialog.hasAttribute("aria-busy")) event.preventDefault();
        });
        dialog.addEventListener("close", () => {
            dialog.remove();
            resolve(closedWith);
        });
        document.body.appendChild(dialog);
        dialog.showModal();
        if (onOpen) onOpen(controls);
    });
}

// A message, with OK (and Cancel when asked): resolves true for OK.
export async function messageBox(title, text,
                                 { withCancel = false, ok = "OK", cancel = "Cancel" } = {}) {
    const body = element("p", "zep-message", text);
    const closed = await openDialog({
        title,
        body,
        actions: [{ label: ok, kind: "primary", run: () => true }],
        cancel: withCancel ? cancel : null,
    });
    return closed === ok;
}

// A question answered Yes or No: resolves true for Yes.
export function askYesNo(title, text) {
    return messageBox(title, text, { withCancel: true, ok: "Yes", cancel: "No" });
}
