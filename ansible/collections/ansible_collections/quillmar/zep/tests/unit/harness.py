# Runs a module's main() in the test's own process, as Ansible would on the
# managed host, with the commands it runs answered by the test.
from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
from unittest import mock

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes


class ModuleExited(Exception):
    """exit_json was called; the result is the module's."""

    def __init__(self, result):
        super(ModuleExited, self).__init__(result)
        self.result = result


class ModuleFailed(Exception):
    """fail_json was called; the result is the module's."""

    def __init__(self, result):
        super(ModuleFailed, self).__init__(result)
        self.result = result


class Call(object):
    """One run_command call: the argument list and the keywords."""

    def __init__(self, argv, kwargs):
        self.argv = list(argv)
        self.kwargs = kwargs


class Outcome(object):
    def __init__(self):
        self.failed = None
        self.result = None
        self.calls = []
        self.bin_lookups = []
        self.warnings = []
        self.logged = []


def run_module(main, args, answer=None, check_mode=False, diff=False, binary='/usr/bin/zepuser'):
    """Run main() with args and return what it did.

    answer(call) gives (rc, stdout, stderr) for each command the module runs;
    None leaves run_command real. get_bin_path finds binary whatever its name.
    """
    outcome = Outcome()
    payload = dict(args)
    payload['_ansible_check_mode'] = check_mode
    payload['_ansible_diff'] = diff

    def exit_json(self, **result):
        raise ModuleExited(result)

    def fail_json(self, **result):
        raise ModuleFailed(result)

    def get_bin_path(self, name, required=False, opt_dirs=None):
        outcome.bin_lookups.append((name, required))
        return binary

    real_run_command = basic.AnsibleModule.run_command

    def run_command(self, argv, **kwargs):
        call = Call(argv, kwargs)
        outcome.calls.append(call)
        if answer is None:
            return real_run_command(self, argv, **kwargs)
        return answer(call)

    def warn(self, warning):
        outcome.warnings.append(warning)

    def log(self, msg, log_args=None):
        outcome.logged.append(msg)

    patches = [
        mock.patch.object(basic, '_ANSIBLE_ARGS', to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': payload}))),
        mock.patch.object(basic.AnsibleModule, 'exit_json', exit_json),
        mock.patch.object(basic.AnsibleModule, 'fail_json', fail_json),
        mock.patch.object(basic.AnsibleModule, 'get_bin_path', get_bin_path),
        mock.patch.object(basic.AnsibleModule, 'run_command', run_command),
        mock.patch.object(basic.AnsibleModule, 'warn', warn),
        mock.patch.object(basic.AnsibleModule, 'log', log),
    ]
    for patch in patches:
        patch.start()
    try:
        main()
    except ModuleExited as done:
        outcome.failed, outcome.result = False, done.result
    except ModuleFailed as failed:
        outcome.failed, outcome.result = True, failed.result
    finally:
        for patch in reversed(patches):
            patch.stop()
    if outcome.failed is None:
        raise AssertionError('the module returned without exit_json or fail_json')
    return outcome


def reply(rc=0, stdout='', stderr=''):
    """An answer that gives the same reply to every command."""
    if not isinstance(stdout, str):
        stdout = json.dumps(stdout)
    return lambda call: (rc, stdout, stderr)
