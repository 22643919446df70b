from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import unittest

from ...harness import ModuleExited, ModuleFailed
from ansible_collections.quillmar.zep.plugins.module_utils import zepuser


class FakeModule(object):
    """What run_zepuser uses of AnsibleModule."""

    def __init__(self, answer, check_mode=False):
        self.answer = answer
        self.check_mode = check_mode
        self.calls = []
        self.lookups = []

    def get_bin_path(self, name, required=False):
        self.lookups.append((name, required))
        return '/opt/zep/bin/' + name

    def run_command(self, argv, **kwargs):
        self.calls.append((argv, kwargs))
        return self.answer

    def fail_json(self, **result):
        raise ModuleFailed(result)

    def exit_json(self, **result):
        raise ModuleExited(result)


class ParseReplyTest(unittest.TestCase):
    CASES = [
        ('object', '{"changed": true, "msg": "m"}\n', {'changed': True, 'msg': 'm'}),
        ('blanks around it', '\n  {"changed": false}  \n', {'changed': False}),
        ('nothing', '', None),
        ('none', None, None),
        ('not JSON', 'zepuser: oops', None),
        ('two objects', '{"a": 1}\n{"b": 2}', None),
        ('an array is no reply', '[1, 2]', None),
        ('a string is no reply', '"changed"', None),
    ]

    def test_parse(self):
        for label, stdout, expected in self.CASES:
            with self.subTest(label):
                self.assertEqual(zepuser.parse_reply(stdout), expected)


NO_JSON = 'zepuser did not print the JSON object that --json promises'


class RunZepuserTest(unittest.TestCase):
    def test_argv_and_lookup(self):
        for check_mode, tail in ((False, []), (True, ['--check'])):
            with self.subTest(check_mode=check_mode):
                module = FakeModule((0, '{"changed": false, "msg": ""}', ''), check_mode)
                got = zepuser.run_zepuser(module, ['options', '--add-by-name', 'yes'])
                self.assertEqual(got, {'changed': False, 'msg': ''})
                self.assertEqual(module.lookups, [('zepuser', True)])
                argv, kwargs = module.calls[0]
                self.assertEqual(argv, ['/opt/zep/bin/zepuser', 'options', '--add-by-name', 'yes',
                                        '--json', '--diff'] + tail)
                self.assertIs(kwargs['check_rc'], False)
                self.assertNotIn('data', kwargs)

    # (label, rc, stdout, stderr, message expected)
    FAILURES = [
        ('account system silent, own message', 3,
         json.dumps({'changed': False, 'msg': 'no answer from the directory'}), '',
         'no answer from the directory'),
        ('refused, own message over stderr', 1,
         json.dumps({'changed': False, 'msg': 'no such user tpl'}), 'zepuser: something else\n',
         'no such user tpl'),
        ('empty msg falls back to stderr', 1, json.dumps({'changed': False, 'msg': ''}),
         'zepuser: cannot open the database\n', 'zepuser: cannot open the database'),
        ('no JSON falls back to stderr', 1, '', '  zepuser: usage\n', 'zepuser: usage'),
        ('silent refusal', 1, '', '', zepuser.EXIT_MEANING[1]),
        ('silent account system', 3, 'garbage', '', zepuser.EXIT_MEANING[3]),
        ('unknown status', 2, '', '', 'zepuser ended with exit status 2'),
        ('success without JSON', 0, 'done', '', NO_JSON),
        ('success without changed', 0, '{"msg": "done"}', '', NO_JSON),
        ('changed not a boolean', 0, '{"changed": "yes", "msg": ""}', '', NO_JSON),
    ]

    def test_failures(self):
        for label, rc, stdout, stderr, msg in self.FAILURES:
            with self.subTest(label):
                module = FakeModule((rc, stdout, stderr))
                with self.assertRaises(ModuleFailed) as failed:
                    zepuser.run_zepuser(module, ['delete', 'jdoe'])
                result = failed.exception.result
                self.assertEqual(result['msg'], msg)
                self.assertEqual(result['rc'], rc)
                self.assertEqual(result['stderr'], stderr)
                self.assertEqual(result['cmd'][:3], ['/opt/zep/bin/zepuser', 'delete', 'jdoe'])

    def test_password_on_stdin(self):
        module = FakeModule((0, '{"changed": true, "msg": ""}', ''))
        zepuser.run_zepuser(module, ['set', 'jdoe', '--password-stdin'], password='pw')
        argv, kwargs = module.calls[0]
        self.assertNotIn('pw', argv)
        self.assertEqual((kwargs['data'], kwargs['binary_data']), ('pw\n', True))


class DiffTest(unittest.TestCase):
    def test_sides(self):
        record = {'name': 'jdoe', 'admin': True}
        cases = [
            ('changed', record, dict(record, admin=False), record, dict(record, admin=False), '', ''),
            ('created', None, record, {}, record, ' (none)', ''),
            ('deleted', record, None, record, {}, '', ' (none)'),
        ]
        for label, before, after, want_before, want_after, before_note, after_note in cases:
            with self.subTest(label):
                diff = zepuser.diff_of({'before': before, 'after': after}, 'H')
                self.assertEqual(diff, {'before': want_before, 'after': want_after,
                                        'before_header': 'H' + before_note,
                                        'after_header': 'H' + after_note})

    def test_yes_no(self):
        self.assertEqual([zepuser.yes_no(True), zepuser.yes_no(False)], ['yes', 'no'])


if __name__ == '__main__':
    unittest.main()
