# -*- coding: utf-8 -*-
"""Running ZEP Administrator's zepuser command for the collection's modules.

zepuser prints one JSON object on standard output when given --json, on success
and on failure alike; its exit status says which it was: 0 done, 1 refused or
failed, 3 the account system did not answer.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

# Said when zepuser fails without a message of its own, on stdout or stderr.
EXIT_MEANING = {
    1: 'zepuser refused the change or failed',
    3: 'the account system did not answer zepuser',
}


def yes_no(flag):
    """zepuser's spelling of a boolean option's value."""
    return 'yes' if flag else 'no'


def parse_reply(stdout):
    """The JSON object zepuser printed, or None when it printed none."""
    text = (stdout or '').strip()
    if not text:
        return None
    try:
        reply = json.loads(text)
    except ValueError:
        return None
    return reply if isinstance(reply, dict) else None


def run_zepuser(module, args, password=None):
    """Run `zepuser ARGS --json --diff [--check]` and return its reply.

    Fails the module, with zepuser's own message, when the command did not
    succeed or its reply is not what --json promises. A password goes on
    standard input only, as its first line, so that it never shows in a
    process listing.
    """
    binary = module.get_bin_path('zepuser', required=True)
    argv = [binary] + list(args) + ['--json', '--diff']
    if module.check_mode:
        argv.append('--check')
    # run_command leaves stdin to the module's own unless there is data, and
    # would expand ~ and $VARS in the arguments: an environment value such as
    # $HOME/bin must reach zepuser as written.
    kwargs = dict(check_rc=False, expand_user_and_vars=False)
    if password is not None:
        kwargs.update(data=password + '\n', binary_data=True)
    rc, stdout, stderr = module.run_command(argv, **kwargs)
    reply = parse_reply(stdout)
    if rc != 0:
        msg = (reply or {}).get('msg') or (stderr or '').strip() or \
            EXIT_MEANING.get(rc, 'zepuser ended with exit status %d' % rc)
        module.fail_json(msg=msg, rc=rc, cmd=argv, stdout=stdout, stderr=stderr)
    if reply is None or not isinstance(reply.get('changed'), bool):
        module.fail_json(msg='zepuser did not print the JSON object that --json promises',
                         rc=rc, cmd=argv, stdout=stdout, stderr=stderr)
    return reply


def diff_of(reply, header):
    """Ansible's diff from zepuser's before and after.

    A null side (no such user) becomes an empty mapping, and its header says so,
    so that the callback shows the whole record as added or removed.
    """
    diff = {}
    for side in ('before', 'after'):
        state = reply.get(side)
        diff[side] = state if state is not None else {}
        diff[side + '_header'] = header if state is not None else header + ' (none)'
    return diff
