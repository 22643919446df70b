/* global cockpit */
// zepuser is the page's only way to the host: an argument list, never a shell, run with
// administrative access; what it says comes back as it said it.

export const DONE = 0;
export const REFUSED = 1;
export const NO_ANSWER = 3;

// A run that did not get as far as zepuser's own report (no zepuser, no access, the
// connection gone).
export class NotRun extends Error {}

function parsed(output) {
    try {
        return JSON.parse(output);
    } catch (e) {
        return null;
    }
}

// Runs zepuser with args and --json; input (a password) goes to its standard input.
// Resolves to { status, report }: status 0 done, 1 refused, 3 the account system gave
// no answer.
export function zepuser(args, input) {
    return new Promise((resolve, reject) => {
        const process = cockpit.spawn(["zepuser", ...args, "--json"],
                                      { superuser: "require", err: "message" });
        process.then(output => {
            const report = parsed(output);
            if (report) resolve({ status: DONE, report });
            else reject(new NotRun("zepuser said nothing that could be read"));
        }, (error, output) => {
            const report = output ? parsed(output) : null;
            if (report && error.exit_status !== undefined)
                resolve({ status: error.exit_status, report });
            else if (error.problem === "not-found")
                reject(new NotRun("zepuser is not installed on this host: " +
                                  "the zepadmin package brings it."));
            else
                reject(new NotRun(cockpit.message(error)));
        });
        process.input(input === undefined ? "" : input);
    });
}

// The arguments that ask what a change would do, without doing it.
export function asCheck(args) {
    return [...args, "--check", "--diff"];
}
