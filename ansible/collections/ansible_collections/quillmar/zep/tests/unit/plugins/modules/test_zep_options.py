from __future__ import absolute_import, division, print_function
__metaclass__ = type

import unittest

from ...harness import reply, run_module
from ansible_collections.quillmar.zep.plugins.modules import zep_options

ZEPUSER = '/usr/bin/zepuser'
BEFORE = {'name_display': 2, 'domain': None, 'add_by_name': False}


def run(args, **kwargs):
    kwargs.setdefault('answer', reply(0, {'changed': False, 'msg': '', 'before': BEFORE, 'after': BEFORE}))
    return run_module(zep_options.main, args, **kwargs)


class OptionsTest(unittest.TestCase):
    CASES = [
        ('none given', {}, []),
        ('name display 0 is given', {'name_display': 0}, ['--name-display', '0']),
        ('name display as text', {'name_display': '3'}, ['--name-display', '3']),
        ('domain', {'domain': 'EXAMPLE'}, ['--domain', 'EXAMPLE']),
        ('empty domain removes it', {'domain': ''}, ['--no-domain']),
        ('add by name', {'add_by_name': True}, ['--add-by-name', 'yes']),
        ('pick from the list', {'add_by_name': False}, ['--add-by-name', 'no']),
        ('all', {'name_display': 1, 'domain': 'D', 'add_by_name': 'yes'},
         ['--name-display', '1', '--domain', 'D', '--add-by-name', 'yes']),
    ]

    def test_argv(self):
        for label, args, switches in self.CASES:
            with self.subTest(label):
                outcome = run(args)
                self.assertFalse(outcome.failed, outcome.result)
                self.assertEqual([call.argv for call in outcome.calls],
                                 [[ZEPUSER, 'options'] + switches + ['--json', '--diff']])

    def test_out_of_range_refused_before_running(self):
        for value in (4, -1, 'two'):
            with self.subTest(value=value):
                outcome = run({'name_display': value})
                self.assertTrue(outcome.failed)
                self.assertIn('name_display', outcome.result['msg'])
                self.assertEqual(outcome.calls, [])

    def test_check_mode(self):
        self.assertEqual(run({'domain': 'D'}, check_mode=True).calls[0].argv[-1], '--check')
        self.assertNotIn('--check', run({'domain': 'D'}).calls[0].argv)

    def test_result_and_diff(self):
        after = dict(BEFORE, domain='D')
        answer = reply(0, {'changed': True, 'msg': 'domain set', 'before': BEFORE, 'after': after})
        outcome = run({'domain': 'D'}, answer=answer, diff=True)
        self.assertIs(outcome.result['changed'], True)
        self.assertEqual(outcome.result['options'], after)
        self.assertEqual(outcome.result['diff']['before'], BEFORE)
        self.assertEqual(outcome.result['diff']['after'], after)
        self.assertNotIn('diff', run({'domain': 'D'}, answer=answer).result)

    def test_failure(self):
        outcome = run({'domain': 'D'}, answer=reply(1, '', 'zepuser: the database is locked\n'))
        self.assertTrue(outcome.failed)
        self.assertEqual((outcome.result['msg'], outcome.result['rc']),
                         ('zepuser: the database is locked', 1))


if __name__ == '__main__':
    unittest.main()
