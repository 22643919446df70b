from __future__ import absolute_import, division, print_function
__metaclass__ = type

import codecs
import json
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest
from unittest import mock

from ...harness import run_module
from ansible_collections.quillmar.zep.plugins.modules import zep_regfile

ZEPREG = '/usr/bin/zepreg'
ZEP = 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar\\ZEP'
V2 = ZEP + '\\2.0'
USERS = V2 + '\\USERS'
HEADER5 = 'Windows Registry Editor Version 5.00'
DONE = 'The operation completed successfully.\n'


def utf16(text):
    """A file as regedit writes it: UTF-16LE, its byte order mark, CRLF."""
    return codecs.BOM_UTF16_LE + text.replace('\n', '\r\n').encode('utf-16-le')


class HeaderTest(unittest.TestCase):
    """The [KEY] and [-KEY] lines of a file, whatever its encoding."""

    BODY = '\n'.join([
        '',
        '; a comment [HKEY_LOCAL_MACHINE\\NOT\\A\\KEY]',
        '[%s\\JDOE]' % USERS,
        '"HOMEDIR"="/home/jdoe"',
        '',
        '  [-%s\\OLD]  ' % USERS,
        '[%s\\Settings]' % V2,
        '"Domain"="X"',
    ])
    CASES = [
        ('regedit 5 in UTF-16LE', utf16(HEADER5 + '\n' + BODY)),
        ('REGEDIT4 in ASCII', ('REGEDIT4\n' + BODY).encode('ascii')),
        ('version 5 in 8 bits, CR only', (HEADER5 + '\r' + BODY.replace('\n', '\r')).encode('ascii')),
        ('UTF-8 with its mark', codecs.BOM_UTF8 + (HEADER5 + '\r\n' + BODY).encode('utf-8')),
    ]
    EXPECTED = [USERS + '\\JDOE', USERS + '\\OLD', V2 + '\\Settings']

    def test_encodings(self):
        for label, data in self.CASES:
            with self.subTest(label):
                self.assertEqual(zep_regfile.regfile_keys(data), self.EXPECTED)

    def test_eight_bit_names(self):
        # 0x80 is the euro sign in the Western code page, 0x81 undefined there.
        for label, data, name in [
                ('Western', b'REGEDIT4\r\n[' + USERS.encode('ascii') + b'\\\x80\xe9\x81]\r\n',
                 USERS + u'\\\u20ac\u00e9\u0081'),
                ('UTF-8', (u'REGEDIT4\n[%s\\\u00e9]\n' % USERS).encode('utf-8'), USERS + u'\\\u00e9'),
                ('UTF-16', utf16(u'%s\n[%s\\\u20ac]\n' % (HEADER5, USERS)), USERS + u'\\\u20ac')]:
            with self.subTest(label):
                self.assertEqual(zep_regfile.regfile_keys(data), [name])

    def test_continued_hex_data_is_no_key(self):
        text = '\n'.join([
            HEADER5,
            '[%s\\A]' % USERS,
            '"PASS;WORD]"=hex:01,02,\\',
            '; a comment inside the data',
            '',
            '  03,04,\\ ; a comment after the backslash',
            '  [05]',
            '"x"="a string ends not in hex \\\\"',
            '[%s\\B]' % USERS,
            '@=hex(7):41,00,\\',
            '  00,00',
            '[-%s\\C]' % USERS,
            '"t"="\\"quoted\\" = hex:01,\\"',
            '[%s\\D]' % USERS,
        ])
        self.assertEqual(zep_regfile.regfile_keys(utf16(text)),
                         [USERS + '\\A', USERS + '\\B', USERS + '\\C', USERS + '\\D'])

    def test_unclosed_header_is_left_to_zepreg(self):
        self.assertEqual(zep_regfile.regfile_keys(b'REGEDIT4\n[' + USERS.encode() + b'\n'), [])


class KeysToCompareTest(unittest.TestCase):
    CASES = [
        ('outside ZEP', ['HKEY_LOCAL_MACHINE\\SOFTWARE\\Other', 'HKEY_CURRENT_USER\\Software\\Quillmar\\ZEP'], []),
        ('above ZEP', ['HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmar', 'HKEY_LOCAL_MACHINE'], []),
        ('short root is not read in files', ['HKLM\\SOFTWARE\\Quillmar\\ZEP\\2.0'], []),
        ('ZEP itself', [ZEP], [ZEP]),
        ('32-bit view', ['hkey_local_machine\\Software\\WOW6432Node\\quillmar\\zep\\2.0'],
         ['HKEY_LOCAL_MACHINE\\Software\\quillmar\\zep\\2.0']),
        ('below another, either order', [USERS, USERS + '\\A', V2 + '\\Settings', USERS.lower() + '\\B'],
         [USERS, V2 + '\\Settings']),
        ('an ancestor later takes the place of its keys',
         [USERS + '\\A', V2 + '\\Settings', USERS + '\\B', USERS.upper()],
         [V2 + '\\Settings', USERS.upper()]),
        ('the same key twice', [USERS + '\\A', USERS + '\\a'], [USERS + '\\A']),
        ('a name that only begins alike', [USERS + '\\A', USERS + '\\AB'], [USERS + '\\A', USERS + '\\AB']),
        # zepreg folds ASCII letters only: to it these name keys outside ZEP's, or two keys.
        ('a dotless i is no I', [u'HKEY_LOCAL_MACHINE\\SOFTWARE\\Qu\u0131llmar\\ZEP\\2.0'], []),
        ('a long s is no S', [u'HKEY_LOCAL_MACHINE\\\u017fOFTWARE\\Quillmar\\ZEP'], []),
        ('case beyond ASCII is kept', [USERS + u'\\\u00e9', USERS + u'\\\u00c9', USERS + u'\\\u00c9\\X'],
         [USERS + u'\\\u00e9', USERS + u'\\\u00c9']),
    ]

    def test_keys(self):
        for label, names, expected in self.CASES:
            with self.subTest(label):
                self.assertEqual(zep_regfile.keys_to_compare(names), expected)


class FakeZepreg(object):
    """zepreg over databases held in memory, each key name to value lines: the one
    zepreg finds itself (`keys`), and those that ZEPADMIN_HIVE names.

    An import of a file the fake exported takes its keys in; an import of any
    other file applies `changes`: key name to its value lines, or None to delete
    the key with all below it. Names are folded as zepreg folds them, ASCII
    letters only, and a key outside ZEP's is refused.
    """

    def __init__(self, keys, changes=None, import_answer=(0, DONE, ''), on_import=None):
        self.databases = {None: dict(keys)}
        self.exported = {}
        self.changes = changes or {}
        self.import_answer = import_answer
        self.on_import = on_import
        self.verbs = []

    @property
    def keys(self):
        return self.databases[None]

    @staticmethod
    def below(name, key):
        name, key = zep_regfile.fold(name), zep_regfile.fold(key)
        return name == key or name.startswith(key + '\\')

    def database(self, call):
        hive = (call.kwargs.get('environ_update') or {}).get('ZEPADMIN_HIVE')
        return self.databases.setdefault(hive, {})

    def __call__(self, call):
        binary, verb = call.argv[:2]
        assert binary == ZEPREG
        self.verbs.append(verb)
        keys = self.database(call)
        if verb == 'export':
            key, path, overwrite = call.argv[2:]
            assert overwrite == '/y'
            if not self.below(key, ZEP):
                return 1, '', 'zepreg: the key lies outside %s: %s\n' % (ZEP, key)
            names = sorted((name for name in keys if self.below(name, key)), key=zep_regfile.fold)
            if not names:
                return 1, '', 'zepreg: cannot export %s: not found\n' % key
            text = HEADER5 + '\n\n' + ''.join(
                '[%s]\n%s\n' % (name, ''.join(line + '\n' for line in keys[name])) for name in names)
            with open(path, 'wb') as handle:
                handle.write(utf16(text))
            self.exported[path] = dict((name, keys[name]) for name in names)
            return 0, DONE, ''
        assert verb == 'import', call.argv
        if call.argv[2] in self.exported:
            keys.update(self.exported[call.argv[2]])
            return 0, DONE, ''
        if self.on_import:
            self.on_import(call)
        if self.import_answer[0] == 0:
            for key, values in self.changes.items():
                for name in [name for name in keys if self.below(name, key)] if values is None else []:
                    del keys[name]
                if values is not None:
                    keys[key] = values
        return self.import_answer


class RegfileModuleTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.src = os.path.join(self.dir, 'users.reg')
        self.write_src([USERS + '\\JDOE', '-' + USERS + '\\OLD', 'HKEY_LOCAL_MACHINE\\SOFTWARE\\Other'])
        self.hive = os.path.join(self.dir, 'hklm.db')
        environ = mock.patch.dict(os.environ, {'ZEPADMIN_HIVE': self.hive})
        environ.start()
        self.addCleanup(environ.stop)

    def write_src(self, keys):
        with open(self.src, 'wb') as handle:
            handle.write(utf16(HEADER5 + '\n\n' + ''.join('[%s]\n\n' % key for key in keys)))

    def run_fake(self, fake, check_mode=False, diff=False, src=None):
        return run_module(zep_regfile.main, {'src': src or self.src}, answer=fake,
                          check_mode=check_mode, diff=diff, binary=ZEPREG)

    @staticmethod
    def on_database(outcome):
        """The argument lists run on the database itself, not on the copy a file is tried on."""
        return [call.argv[1:3] for call in outcome.calls if not call.kwargs.get('environ_update')]

    START = {USERS + '\\JDOE': ['"HOMEDIR"="/home/jdoe"'], USERS + '\\OLD': ['"HOMEDIR"="/old"'],
             USERS + '\\KEEP': ['"HOMEDIR"="/keep"']}

    def test_changed_only_when_an_export_differs(self):
        cases = [
            ('value changed', {USERS + '\\JDOE': ['"HOMEDIR"="/srv/jdoe"']}, True),
            ('same values again', {USERS + '\\JDOE': ['"HOMEDIR"="/home/jdoe"']}, False),
            ('key deleted', {USERS + '\\OLD': None}, True),
            ('a key the file does not name', {USERS + '\\KEEP': ['"HOMEDIR"="/elsewhere"']}, False),
            ('nothing', {}, False),
        ]
        compared = [USERS + '\\JDOE', USERS + '\\OLD']
        for label, changes, changed in cases:
            with self.subTest(label):
                fake = FakeZepreg(self.START, changes)
                outcome = self.run_fake(fake)
                self.assertFalse(outcome.failed, outcome.result)
                self.assertIs(outcome.result['changed'], changed)
                self.assertEqual(outcome.result['compared_keys'], compared)
                # The file is tried on a copy; the database itself is only read, to make
                # the copy, unless the file changes something.
                merged = ([['export', key] for key in compared] + [['import', self.src]] +
                          [['export', key] for key in compared])
                self.assertEqual(self.on_database(outcome), [['export', ZEP]] + (merged if changed else []))
                expected = dict(self.START)
                if changed:
                    expected.update(changes)
                    expected = dict((key, values) for key, values in expected.items() if values is not None)
                self.assertEqual(fake.keys, expected)

    def test_argv(self):
        fake = FakeZepreg(self.START, {USERS + '\\JDOE': ['"HOMEDIR"="/srv/jdoe"']})
        outcome = self.run_fake(fake)
        self.assertEqual(outcome.bin_lookups, [('zepreg', True)])
        real = [call for call in outcome.calls if not call.kwargs.get('environ_update')]
        imports = [call for call in real if call.argv[1] == 'import']
        self.assertEqual([call.argv for call in imports], [[ZEPREG, 'import', self.src]])
        exports = [call.argv[2] for call in real if call.argv[1] == 'export']
        self.assertEqual(exports, [ZEP] + [USERS + '\\JDOE', USERS + '\\OLD'] * 2)
        for call in outcome.calls:
            self.assertEqual(call.argv[0], ZEPREG)
            self.assertIs(call.kwargs.get('expand_user_and_vars'), False)
            self.assertIs(call.kwargs.get('check_rc'), False)

    def test_diff_shows_the_exports(self):
        fake = FakeZepreg({USERS + '\\OLD': ['"HOMEDIR"="/old"']},
                          {USERS + '\\JDOE': ['"HOMEDIR"="/home/jdoe"'], USERS + '\\OLD': None})
        outcome = self.run_fake(fake, diff=True)
        diff = outcome.result['diff']
        self.assertEqual(diff['before'], '[%s\\OLD]\n"HOMEDIR"="/old"\n\n' % USERS)
        self.assertEqual(diff['after'], '[%s\\JDOE]\n"HOMEDIR"="/home/jdoe"\n\n' % USERS)
        self.assertNotIn('diff', self.run_fake(FakeZepreg(self.START)).result)

    def test_passwords_hidden_in_the_diff(self):
        secret = '"vrnkpw"=hex:0a,0b,\\\n  0c'
        cases = [
            ('unchanged', secret, secret, '(hidden)', '(hidden)', False),
            ('changed', secret, '"VRNKPW"=hex:99', '(hidden, differs)', '(hidden, differs)', True),
        ]
        for label, before, after, before_mark, after_mark, changed in cases:
            with self.subTest(label):
                fake = FakeZepreg({USERS + '\\JDOE': [before, '"HOMEDIR"="/h"']},
                                  {USERS + '\\JDOE': [after, '"HOMEDIR"="/h"']})
                outcome = self.run_fake(fake, diff=True)
                self.assertIs(outcome.result['changed'], changed)
                diff = outcome.result['diff']
                self.assertIn('=%s\n"HOMEDIR"="/h"' % before_mark, diff['before'])
                self.assertIn('=%s\n"HOMEDIR"="/h"' % after_mark, diff['after'])
                self.assertNotIn('0a,0b', json.dumps(outcome.result))
                self.assertNotIn('99', json.dumps(outcome.result))

    def test_import_failure(self):
        fake = FakeZepreg(self.START, import_answer=(1, '', 'zepreg: line 4: hex data has no :\n'))
        outcome = self.run_fake(fake)
        self.assertTrue(outcome.failed)
        self.assertEqual((outcome.result['msg'], outcome.result['rc']), ('zepreg: line 4: hex data has no :', 1))
        # The trial on the copy failed: the database was read to make the copy, nothing more.
        self.assertEqual(fake.verbs, ['export', 'import', 'export', 'export', 'import'])
        self.assertEqual(self.on_database(outcome), [['export', ZEP]])
        self.assertEqual(fake.keys, self.START)

    def test_export_failure_other_than_absence_stops_before_import(self):
        def answer(call):
            if call.argv[1] == 'export':
                return 1, '', 'zepreg: cannot export %s: access denied\n' % call.argv[2]
            raise AssertionError('imported after a failed export')
        outcome = self.run_fake(answer)
        self.assertTrue(outcome.failed)
        self.assertIn('access denied', outcome.result['msg'])

    def test_what_zepreg_names_is_warned(self):
        said = (DONE + 'These keys of the file lie outside ZEP and were left out:\n  [X]\n  [Y]\n'
                'These imported users have no account on this machine:\n  BOB\n')
        outcome = self.run_fake(FakeZepreg(self.START, import_answer=(0, said, '')))
        self.assertEqual(outcome.warnings, ['These keys of the file lie outside ZEP and were left out: [X] [Y]',
                                            'These imported users have no account on this machine: BOB'])
        self.assertEqual(self.run_fake(FakeZepreg(self.START)).warnings, [])

    def test_unreadable_src(self):
        outcome = self.run_fake(FakeZepreg({}), src=os.path.join(self.dir, 'missing.reg'))
        self.assertTrue(outcome.failed)
        self.assertIn('cannot read', outcome.result['msg'])
        self.assertEqual(outcome.calls, [])

    def make_hive(self):
        """A database as ZEP Administrator leaves it: SQLite in WAL mode, closed."""
        db = sqlite3.connect(self.hive)
        db.execute('PRAGMA journal_mode=WAL')
        db.execute('CREATE TABLE vals(name TEXT)')
        db.execute("INSERT INTO vals VALUES ('original')")
        db.commit()
        db.close()

    def test_check_mode_leaves_the_database_and_its_folder_as_they_were(self):
        self.make_hive()
        with open(self.hive, 'rb') as handle:
            original = handle.read()
        folder = sorted(os.listdir(self.dir))
        copies = []

        def on_import(call):
            copies.append(call.kwargs['environ_update']['ZEPADMIN_HIVE'])
            # The copy holds what the database holds when the file is imported into it.
            self.assertEqual(fake.databases[copies[0]], self.START)

        fake = FakeZepreg(self.START, {USERS + '\\JDOE': ['"HOMEDIR"="/new"']}, on_import=on_import)
        outcome = self.run_fake(fake, check_mode=True)
        self.assertFalse(outcome.failed, outcome.result)
        self.assertIs(outcome.result['changed'], True)
        # zepreg alone reads the database, once, exporting ZEP's key for the copy; all
        # else runs on the copy.
        seed = outcome.calls[0]
        self.assertEqual(seed.argv[:3], [ZEPREG, 'export', ZEP])
        self.assertIsNone(seed.kwargs.get('environ_update'))
        self.assertEqual(outcome.calls[1].argv, [ZEPREG, 'import', seed.argv[3]])
        copy = copies[0]
        self.assertNotEqual(os.path.realpath(copy), os.path.realpath(self.hive))
        for call in outcome.calls[1:]:
            self.assertEqual(call.kwargs['environ_update'], {'ZEPADMIN_HIVE': copy})
        self.assertEqual(fake.verbs, ['export', 'import'] + ['export', 'export', 'import', 'export', 'export'])
        self.assertEqual(fake.keys, self.START)
        self.assertEqual(fake.databases[copy][USERS + '\\JDOE'], ['"HOMEDIR"="/new"'])
        # Not a byte written, and no file left beside the database.
        self.assertEqual(sorted(os.listdir(self.dir)), folder)
        with open(self.hive, 'rb') as handle:
            self.assertEqual(handle.read(), original)
        self.assertFalse(os.path.exists(os.path.dirname(copy)))

    def test_check_mode_makes_no_hive(self):
        fake = FakeZepreg({}, {USERS + '\\JDOE': ['"HOMEDIR"="/new"']})
        outcome = self.run_fake(fake, check_mode=True)
        self.assertIs(outcome.result['changed'], True)
        self.assertFalse(os.path.exists(self.hive))
        # Nothing to copy: the import of the file makes the copy.
        self.assertEqual(fake.verbs, ['export', 'export', 'export', 'import', 'export', 'export'])
        copy = outcome.calls[1].kwargs['environ_update']['ZEPADMIN_HIVE']
        self.assertNotEqual(copy, self.hive)
        self.assertEqual(fake.keys, {})

    def test_check_mode_fails_when_zeps_key_cannot_be_copied(self):
        def answer(call):
            if call.argv[1] == 'export':
                return 1, '', 'zepreg: the value "X" of %s cannot be written\n' % USERS
            raise AssertionError('went on after the copy failed')
        outcome = self.run_fake(answer, check_mode=True)
        self.assertTrue(outcome.failed)
        self.assertEqual(outcome.result['msg'],
                         'cannot copy ZEP\'s key for check mode: zepreg: the value "X" of %s cannot be written' % USERS)

    def test_default_hive(self):
        # zepreg finds the database itself, where the task's environment does not name one.
        with mock.patch.dict(os.environ):
            del os.environ['ZEPADMIN_HIVE']
            outcome = self.run_fake(FakeZepreg(self.START), check_mode=True, diff=True)
        self.assertIsNone(outcome.calls[0].kwargs.get('environ_update'))
        self.assertEqual(outcome.result['diff']['before_header'], '/var/lib/zepadmin/hklm.db (keys in %s)' % self.src)

    def test_keys_zepreg_leaves_out_are_not_compared(self):
        # A dotless i makes no I to zepreg: the key lies outside ZEP's, and is left out.
        self.write_src([USERS + '\\JDOE', u'HKEY_LOCAL_MACHINE\\SOFTWARE\\Qu\u0131llmar\\ZEP\\2.0\\USERS\\EVE'])
        fake = FakeZepreg(self.START, {USERS + '\\JDOE': ['"HOMEDIR"="/srv/jdoe"']})
        outcome = self.run_fake(fake)
        self.assertFalse(outcome.failed, outcome.result)
        self.assertEqual(outcome.result['compared_keys'], [USERS + '\\JDOE'])
        self.assertIs(outcome.result['changed'], True)


class HideSecretsTest(unittest.TestCase):
    def test_cases(self):
        key = '[%s\\JDOE]' % USERS
        cases = [
            ('no secret', key + '\n"HOMEDIR"="/h"\n', '', key + '\n"HOMEDIR"="/h"\n'),
            ('same in the other', key + '\n"VRNKPW"=hex:01\n', key + '\n"VRNKPW"=hex:01\n',
             key + '\n"VRNKPW"=(hidden)\n'),
            ('continued lines all hidden', key + '\n"Vrnkpw"=hex:01,\\\n  02,\\\n  03\n"X"="y"\n', '',
             key + '\n"Vrnkpw"=(hidden, differs)\n"X"="y"\n'),
            ('same data under another key differs', key + '\n"VRNKPW"=hex:01\n',
             '[%s\\BOB]\n"VRNKPW"=hex:01\n' % USERS, key + '\n"VRNKPW"=(hidden, differs)\n'),
            ('a name only containing the word', key + '\n"VRNKPWHINT"="h"\n', '',
             key + '\n"VRNKPWHINT"="h"\n'),
        ]
        for label, text, other, expected in cases:
            with self.subTest(label):
                self.assertEqual(zep_regfile.hide_secrets(text, other), expected)


def find_zepreg():
    found = os.environ.get('ZEPREG') or shutil.which('zepreg')
    return found if found and os.access(found, os.X_OK) else None


@unittest.skipUnless(find_zepreg(), 'no zepreg: put it on PATH or name it in ZEPREG')
class RealZepregTest(unittest.TestCase):
    """The module with the real zepreg, on a hive of its own."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.hive = os.path.join(self.dir, 'hklm.db')
        environ = mock.patch.dict(os.environ, {'ZEPADMIN_HIVE': self.hive})
        environ.start()
        self.addCleanup(environ.stop)

    def regfile(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, 'wb') as handle:
            handle.write(data)
        return path

    def run_real(self, src, check_mode=False, diff=False):
        outcome = run_module(zep_regfile.main, {'src': src}, check_mode=check_mode, diff=diff,
                             binary=find_zepreg())
        self.assertFalse(outcome.failed, outcome.result)
        return outcome

    def export(self):
        path = os.path.join(self.dir, 'whole.reg')
        subprocess.check_call([find_zepreg(), 'export', ZEP, path, '/y'], stdout=subprocess.DEVNULL)
        with open(path, 'rb') as handle:
            return handle.read()

    def test_merge_twice_then_check(self):
        first = self.regfile('first.reg', utf16(
            HEADER5 + '\n\n[%s\\JDOE]\n"HOMEDIR"="/home/jdoe"\n"VRNKPW"=hex:01,02\n\n' % USERS))
        outcome = self.run_real(first, diff=True)
        self.assertIs(outcome.result['changed'], True)
        self.assertIn('"HOMEDIR"="/home/jdoe"', outcome.result['diff']['after'])
        self.assertIn('"VRNKPW"=(hidden, differs)', outcome.result['diff']['after'])
        # The same file again changes nothing, and says so: not a byte of the database differs.
        with open(self.hive, 'rb') as handle:
            merged = handle.read()
        self.assertIs(self.run_real(first).result['changed'], False)
        with open(self.hive, 'rb') as handle:
            self.assertEqual(handle.read(), merged)

        before = self.export()
        with open(self.hive, 'rb') as handle:
            hive = handle.read()
        second = self.regfile('second.reg', (
            'REGEDIT4\r\n\r\n[%s\\JDOE]\r\n"HOMEDIR"="/srv/jdoe"\r\n' % USERS).encode('ascii'))
        folder = sorted(os.listdir(self.dir))
        outcome = self.run_real(second, check_mode=True)
        self.assertIs(outcome.result['changed'], True)
        # Not a byte of the database written, and nothing left beside it.
        self.assertEqual(sorted(os.listdir(self.dir)), folder)
        with open(self.hive, 'rb') as handle:
            self.assertEqual(handle.read(), hive)
        self.assertEqual(self.export(), before)
        self.assertIs(self.run_real(second).result['changed'], True)
        self.assertNotEqual(self.export(), before)

    def test_check_mode_without_a_database_makes_none(self):
        src = self.regfile('new.reg', utf16(HEADER5 + '\n\n[%s\\JDOE]\n"HOMEDIR"="/home/jdoe"\n' % USERS))
        self.assertIs(self.run_real(src, check_mode=True).result['changed'], True)
        self.assertEqual(os.listdir(self.dir), ['new.reg'])

    def test_keys_zepreg_leaves_out_are_not_compared(self):
        src = self.regfile('dotless.reg', utf16(
            HEADER5 + u'\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Qu\u0131llmar\\ZEP\\2.0\\USERS\\EVE]\n'
            u'"HOMEDIR"="/home/eve"\n\n[%s\\JDOE]\n"HOMEDIR"="/home/jdoe"\n' % USERS))
        outcome = self.run_real(src)
        self.assertEqual(outcome.result['compared_keys'], [USERS + '\\JDOE'])
        self.assertIs(outcome.result['changed'], True)
        self.assertIn(u'Qu\u0131llmar', ' '.join(outcome.warnings))


if __name__ == '__main__':
    unittest.main()
