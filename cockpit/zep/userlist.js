// A list box of any length: only the rows in sight are in the page. It is one focusable
// listbox whose active row a screen reader follows, with the keys of a desktop list box.

const ROW_REM = 2;

// The program's list order: bytes compared, ASCII letters without regard to case.
function folded(text) {
    return text.replace(/[A-Z]/g, c => c.toLowerCase());
}

function isHighSurrogate(unit) {
    return unit >= 0xd800 && unit <= 0xdbff;
}

// Keys folded once; code points in order are UTF-8 bytes in order.
function compareKeys(x, y) {
    const n = Math.min(x.length, y.length);
    let i = 0;
    while (i < n && x.charCodeAt(i) === y.charCodeAt(i)) i++;
    if (i === n) return x.length - y.length;
    // The unit that differs may be the second half of a pair: whole code points compare.
    if (i > 0 && isHighSurrogate(x.charCodeAt(i - 1))) i--;
    return x.codePointAt(i) - y.codePointAt(i);
}

let listCount = 0;

export class UserList {
    // entries: [{ name, display }]; onChoose(entry) for Enter and a double click;
    // onSelect(entry or null) when the selection changes.
    constructor(parent, { label, short, onChoose, onSelect }) {
        this.id = "zep-list-" + (++listCount);
        this.onChoose = onChoose || (() => {});
        this.onSelect = onSelect || (() => {});
        this.entries = [];
        this.shown = [];
        this.selected = -1;
        this.rows = new Map();

        this.box = document.createElement("div");
        this.box.className = "zep-list" + (short ? " zep-short" : "");
        this.box.id = this.id;
        this.box.setAttribute("role", "listbox");
        this.box.setAttribute("aria-label", label);
        this.box.tabIndex = 0;
        this.spacer = document.createElement("div");
        this.spacer.className = "zep-list-spacer";
        this.box.appendChild(this.spacer);
        parent.appendChild(this.box);

        this.box.addEventListener("scroll", () => this.render());
        this.box.addEventListener("keydown", event => this.key(event));
        this.box.addEventListener("click", event => {
            const row = event.target.closest(".zep-row");
            if (row) this.select(Number(row.dataset.index));
        });
        this.box.addEventListener("dblclick", event => {
            const row = event.target.closest(".zep-row");
            if (row) this.onChoose(this.shown[Number(row.dataset.index)]);
        });
        new ResizeObserver(() => this.render()).observe(this.box);
    }

    rowHeight() {
        return ROW_REM * parseFloat(getComputedStyle(document.documentElement).fontSize);
    }

    // The entries, sorted as the program sorts its lists; the filter keeps the entries
    // whose shown text or name holds it.
    setEntries(entries, keepName) {
        const keyed = entries.map(entry => ({ entry, key: folded(entry.display) }));
        keyed.sort((a, b) => compareKeys(a.key, b.key));
        this.entries = keyed.map(k => k.entry);
        this.filter(this.filterText || "", keepName);
    }

    filter(text, keepName) {
        const keep = keepName !== undefined ? keepName : this.selectedEntry()?.name;
        this.filterText = text;
        const wanted = folded(text);
        this.shown = wanted
            ? this.entries.filter(e => folded(e.display).includes(wanted) ||
                                       folded(e.name).includes(wanted))
            : this.entries;
        this.spacer.style.height = (this.shown.length * ROW_REM) + "rem";
        this.rows.forEach(row => row.remove());
        this.rows.clear();
        const index = keep === undefined ? -1 : this.shown.findIndex(e => e.name === keep);
        this.selected = -1;
        this.select(index);
        this.render();
    }

    selectedEntry() {
        return this.selected >= 0 ? this.shown[this.selected] : null;
    }

    select(index) {
        const changed = index !== this.selected;
        this.selected = index;
        if (index >= 0) {
            this.box.setAttribute("aria-activedescendant", this.rowId(index));
            this.scrollTo(index);
        } else {
            this.box.removeAttribute("aria-activedescendant");
        }
        this.render();
        if (changed) this.onSelect(this.selectedEntry());
    }

    rowId(index) {
        return this.id + "-row-" + index;
    }

    scrollTo(index) {
        const height = this.rowHeight();
        const top = index * height;
        if (top < this.box.scrollTop) this.box.scrollTop = top;
        else if (top + height > this.box.scrollTop + this.box.clientHeight)
            this.box.scrollTop = top + height - this.box.clientHeight;
    }

    pageRows() {
        return Math.max(1, Math.floor(this.box.clientHeight / this.rowHeight()) - 1);
    }

    key(event) {
        const last = this.shown.length - 1;
        if (last < 0) return;
        const at = this.selected;
        const moves = {
            ArrowDown: Math.min(last, at + 1),
            ArrowUp: Math.max(0, at - 1),
            Home: 0,
            End: last,
            PageDown: Math.min(last, Math.max(at, 0) + this.pageRows()),
            PageUp: Math.max(0, at - this.pageRows()),
        };
        if (event.key in moves) {
            event.preventDefault();
            this.select(moves[event.key]);
        } else if (event.key === "Enter" && at >= 0) {
            event.preventDefault();
            this.onChoose(this.shown[at]);
        } else if (event.key === " ") {
            event.preventDefault();
        } else if (event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey) {
            // A letter goes to the next entry that starts with it, as in a list box.
            const letter = folded(event.key);
            for (let step = 1; step <= this.shown.length; step++) {
                const index = (Math.max(at, -1) + step) % this.shown.length;
                if (folded(this.shown[index].display).startsWith(letter)) {
                    event.preventDefault();
                    this.select(index);
                    break;
                }
            }
        }
    }

    // The rows in sight, and the selected one for the reader, are in the page; no more.
    render() {
        const height = this.rowHeight();
        const first = Math.max(0, Math.floor(this.box.scrollTop / height) - 5);
        const end = Math.min(this.shown.length,
                             Math.ceil((this.box.scrollTop + this.box.clientHeight) / height) + 5);
        const wanted = new Set();
        for (let i = first; i < end; i++) wanted.add(i);
        if (this.selected >= 0) wanted.add(this.selected);
        for (const [index, row] of this.rows) {
            if (!wanted.has(index)) {
                row.remove();
                this.rows.delete(index);
            }
        }
        for (const index of wanted) {
            let row = this.rows.get(index);
            if (!row) {
                row = document.createElement("div");
                row.className = "zep-row";
                row.id = this.rowId(index);
                row.setAttribute("role", "option");
                row.dataset.index = String(index);
                row.style.top = (index * ROW_REM) + "rem";
                row.textContent = this.shown[index].display;
                this.spacer.appendChild(row);
                this.rows.set(index, row);
            }
            row.setAttribute("aria-setsize", String(this.shown.length));
            row.setAttribute("aria-posinset", String(index + 1));
            row.setAttribute("aria-selected", index === this.selected ? "true" : "false");
        }
    }

    focus() {
        this.box.focus();
    }
}
