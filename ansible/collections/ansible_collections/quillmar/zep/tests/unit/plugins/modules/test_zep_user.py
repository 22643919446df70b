from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import unittest

from ...harness import reply, run_module
from ansible_collections.quillmar.zep.plugins.modules import zep_user

ZEPUSER = '/usr/bin/zepuser'
JDOE = {'name': 'jdoe', 'home': '/home/jdoe', 'admin': False, 'same_as': None, 'env': {'LANG': 'en'}}
DONE = {'changed': False, 'msg': 'nothing to change', 'before': JDOE, 'after': JDOE}


def run(args, **kwargs):
    kwargs.setdefault('answer', reply(0, DONE))
    return run_module(zep_user.main, args, **kwargs)


class ArgvTest(unittest.TestCase):
    """The options given, and only those, become zepuser's switches."""

    CASES = [
        ('name alone', {'name': 'jdoe'}, ['set', 'jdoe']),
        ('home and admin', {'name': 'jdoe', 'home': '/home/j d', 'admin': True},
         ['set', 'jdoe', '--home', '/home/j d', '--admin', 'yes']),
        ('admin false is said', {'name': 'jdoe', 'admin': False}, ['set', 'jdoe', '--admin', 'no']),
        ('template', {'name': 'jdoe', 'same_as': 'tpl'}, ['set', 'jdoe', '--same-as', 'tpl']),
        ('empty template removes it', {'name': 'jdoe', 'same_as': ''}, ['set', 'jdoe', '--no-same-as']),
        ('variables in the playbook order, = kept in values',
         {'name': 'jdoe', 'env': {'ZZ': 'last?', 'A': 'x=y', 'PORT': 8080}},
         ['set', 'jdoe', '--env', 'ZZ=last?', '--env', 'A=x=y', '--env', 'PORT=8080']),
        ('null value unsets', {'name': 'jdoe', 'env': {'OLD': None, 'NEW': '1'}},
         ['set', 'jdoe', '--unset-env', 'OLD', '--env', 'NEW=1']),
        ('exclusive drops the unset of a null value',
         {'name': 'jdoe', 'env': {'OLD': None, 'NEW': '1'}, 'exclusive_env': True},
         ['set', 'jdoe', '--env', 'NEW=1', '--exclusive-env']),
        ('exclusive with no variables removes all', {'name': 'jdoe', 'env': {}, 'exclusive_env': True},
         ['set', 'jdoe', '--exclusive-env']),
        ('an empty value is a value', {'name': 'jdoe', 'env': {'E': ''}}, ['set', 'jdoe', '--env', 'E=']),
        ('new account',
         {'name': 'carol', 'create_account': True, 'full_name': 'Carol Smith', 'description': ''},
         ['set', 'carol', '--create-account', '--full-name', 'Carol Smith', '--description', '']),
        ('create_account false says nothing', {'name': 'jdoe', 'create_account': False}, ['set', 'jdoe']),
        ('absent', {'name': 'jdoe', 'state': 'absent'}, ['delete', 'jdoe']),
        ('absent ignores the rest',
         {'name': 'jdoe', 'state': 'absent', 'home': '/x', 'password': 'pw', 'env': {'A': '1'}},
         ['delete', 'jdoe']),
    ]

    def test_argv(self):
        for label, args, expected in self.CASES:
            with self.subTest(label):
                outcome = run(args)
                self.assertFalse(outcome.failed, outcome.result)
                self.assertEqual(len(outcome.calls), 1)
                self.assertEqual(outcome.calls[0].argv, [ZEPUSER] + expected + ['--json', '--diff'])

    def test_zepuser_is_looked_up_as_required(self):
        outcome = run({'name': 'jdoe'})
        self.assertEqual(outcome.bin_lookups, [('zepuser', True)])

    def test_no_shell_and_no_expansion(self):
        # run_command would turn $HOME/bin into the module's own home otherwise.
        outcome = run({'name': 'jdoe', 'env': {'P': '$HOME/bin:~/x'}, 'home': '~jdoe'})
        call = outcome.calls[0]
        self.assertIn('P=$HOME/bin:~/x', call.argv)
        self.assertIn('~jdoe', call.argv)
        self.assertIs(call.kwargs.get('expand_user_and_vars'), False)
        self.assertFalse(call.kwargs.get('use_unsafe_shell', False))

    def test_check_mode_adds_check(self):
        for check_mode in (False, True):
            with self.subTest(check_mode=check_mode):
                for state in ('present', 'absent'):
                    argv = run({'name': 'jdoe', 'state': state}, check_mode=check_mode).calls[0].argv
                    self.assertEqual('--check' in argv, check_mode)

    def test_absent_warns_of_what_it_ignores(self):
        outcome = run({'name': 'jdoe', 'state': 'absent', 'admin': False, 'exclusive_env': True,
                       'env': {}})
        self.assertEqual(len(outcome.warnings), 1)
        for option in ('admin', 'env', 'exclusive_env'):
            self.assertIn(option, outcome.warnings[0])
        self.assertEqual(run({'name': 'jdoe', 'state': 'absent'}).warnings, [])


class RefusedTest(unittest.TestCase):
    """What zepuser could not be given fails before it runs."""

    CASES = [
        ('empty name', {'name': ''}, 'name'),
        ('name read as a switch', {'name': '--admin'}, 'name'),
        ('exclusive without env', {'name': 'jdoe', 'exclusive_env': True}, 'exclusive_env needs env'),
        ('boolean value', {'name': 'jdoe', 'env': {'FLAG': True}}, 'quote it'),
        ('list value', {'name': 'jdoe', 'env': {'L': [1, 2]}}, 'not a text'),
        ('= in a name', {'name': 'jdoe', 'env': {'A=B': 'c'}}, 'not a variable name'),
        ('empty variable name', {'name': 'jdoe', 'env': {'': 'c'}}, 'not a variable name'),
        ('two-line password', {'name': 'jdoe', 'password': 'one\ntwo'}, 'one line'),
        ('password ending in CR', {'name': 'jdoe', 'password': 'one\r'}, 'one line'),
        ('unknown state', {'name': 'jdoe', 'state': 'gone'}, 'state'),
    ]

    def test_refused(self):
        for label, args, words in self.CASES:
            with self.subTest(label):
                outcome = run(args)
                self.assertTrue(outcome.failed)
                self.assertIn(words, outcome.result['msg'])
                self.assertEqual(outcome.calls, [])


class PasswordTest(unittest.TestCase):
    SECRET = 'S3cr3t $HOME pass'

    def test_password_goes_to_stdin_only(self):
        outcome = run({'name': 'carol', 'create_account': True, 'password': self.SECRET})
        call = outcome.calls[0]
        self.assertIn('--password-stdin', call.argv)
        self.assertFalse([arg for arg in call.argv if self.SECRET in arg])
        self.assertEqual(call.kwargs.get('data'), self.SECRET + '\n')
        # run_command adds no second newline, and a closed stdin is not the module's.
        self.assertIs(call.kwargs.get('binary_data'), True)

    def test_empty_password_still_reaches_stdin(self):
        # run_command gives no stdin at all for empty data; zepuser would read the module's.
        call = run({'name': 'carol', 'password': ''}).calls[0]
        self.assertEqual(call.kwargs.get('data'), '\n')

    def test_password_kept_out_of_logs_and_results(self):
        outcome = run({'name': 'carol', 'password': self.SECRET})
        self.assertTrue(outcome.logged)
        for text in outcome.logged + [json.dumps(outcome.result)]:
            self.assertNotIn(self.SECRET, text)

    def test_no_stdin_without_password(self):
        for args in ({'name': 'carol'}, {'name': 'carol', 'state': 'absent', 'password': 'x'}):
            with self.subTest(args=args):
                call = run(args).calls[0]
                self.assertNotIn('data', call.kwargs)
                self.assertNotIn('--password-stdin', call.argv)


class ReplyTest(unittest.TestCase):
    """changed, user and diff are zepuser's."""

    def test_changed_and_user_from_the_reply(self):
        after = dict(JDOE, admin=True)
        for changed in (True, False):
            with self.subTest(changed=changed):
                answer = reply(0, {'changed': changed, 'msg': 'said', 'before': JDOE, 'after': after})
                outcome = run({'name': 'jdoe', 'admin': True}, answer=answer)
                self.assertFalse(outcome.failed)
                self.assertIs(outcome.result['changed'], changed)
                self.assertEqual(outcome.result['msg'], 'said')
                self.assertEqual(outcome.result['user'], after)

    def test_diff_only_in_diff_mode(self):
        created = {'changed': True, 'msg': 'created', 'before': None, 'after': JDOE}
        self.assertNotIn('diff', run({'name': 'jdoe'}, answer=reply(0, created)).result)
        diff = run({'name': 'jdoe'}, answer=reply(0, created), diff=True).result['diff']
        self.assertEqual(diff['before'], {})
        self.assertEqual(diff['after'], JDOE)
        self.assertEqual(diff['before_header'], 'ZEP user jdoe (none)')
        self.assertEqual(diff['after_header'], 'ZEP user jdoe')

    def test_deleted_user_diff(self):
        deleted = {'changed': True, 'msg': 'deleted', 'before': JDOE, 'after': None}
        outcome = run({'name': 'jdoe', 'state': 'absent'}, answer=reply(0, deleted), diff=True)
        self.assertEqual(outcome.result['diff']['before'], JDOE)
        self.assertEqual(outcome.result['diff']['after'], {})
        self.assertIsNone(outcome.result['user'])

    def test_failure_carries_the_command_message_and_rc(self):
        outcome = run({'name': 'jdoe', 'create_account': True}, answer=reply(
            3, {'changed': False, 'msg': 'the account system did not answer: timed out'}))
        self.assertTrue(outcome.failed)
        self.assertEqual(outcome.result['msg'], 'the account system did not answer: timed out')
        self.assertEqual(outcome.result['rc'], 3)


if __name__ == '__main__':
    unittest.main()
