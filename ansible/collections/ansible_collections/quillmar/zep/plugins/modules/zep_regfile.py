#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: zep_regfile
short_description: Merge a regedit file into ZEP's database
version_added: 5.4.0
description:
  - Imports a regedit file into ZEP's database with ZEP Administrator's C(zepreg import),
    which must be installed on the managed host.
  - The task has changed something only when an export of the keys that the file names
    (its C([KEY]) and C([-KEY]) lines) differs after the import from before it, so that
    merging the same file twice changes nothing the second time.
  - Keys outside C(HKEY_LOCAL_MACHINE\SOFTWARE\Quillmar\ZEP) are left out by C(zepreg),
    and so are not compared either.
  - The database is the one C(zepreg) uses, C(/var/lib/zepadmin/hklm.db), or the file that
    the environment variable C(ZEPADMIN_HIVE) names; set it with the task's C(environment).
author:
  - ZEP Administrator team <zepadmin@quillmar.com> (!UNKNOWN)
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details:
      - The file is imported into a copy of ZEP's key in a new database in a temporary
        folder, and compared there. The copy is made by C(zepreg export), which only reads
        the database, and leaves nothing beside it.
      - Without check mode the file is tried on such a copy first, and imported into the
        database only when the copy changed; a file that changes nothing leaves every
        byte of the database as it was.
  diff_mode:
    support: full
    details:
      - The export of the keys the file names, before and after.
      - The data of the values C(VRNKPW), the scrambled passwords of registry-password mode, is hidden; the diff says only whether it changed.
  platform:
    platforms: posix
options:
  src:
    description:
      - The regedit file on the managed host.
      - Either C(Windows Registry Editor Version 5.00) in UTF-16LE with its byte order
        mark, as regedit writes it, or an 8-bit file of that version or of C(REGEDIT4).
    type: path
    required: true
notes:
  - Needs root on the managed host, as C(zepreg) does.
  - A file with an error anywhere imports nothing, and the task fails with C(zepreg)'s message.
seealso:
  - module: quillmar.zep.zep_user
  - module: quillmar.zep.zep_options
'''

EXAMPLES = r'''
- name: Copy the users exported on the old server
  ansible.builtin.copy:
    src: zep-users.reg
    dest: /root/zep-users.reg
    mode: "0600"

- name: Merge them into ZEP's database
  quillmar.zep.zep_regfile:
    src: /root/zep-users.reg

- name: Merge a file into a database of another path
  quillmar.zep.zep_regfile:
    src: /root/zep-settings.reg
  environment:
    ZEPADMIN_HIVE: /srv/zep/hklm.db
'''

RETURN = r'''
compared_keys:
  description:
    - The keys compared before and after, those of the file inside ZEP's key, without
      the keys below another of them.
  returned: always
  type: list
  elements: str
  sample: ['HKEY_LOCAL_MACHINE\SOFTWARE\Quillmar\ZEP\2.0\USERS\JDOE']
stdout:
  description: What C(zepreg import) printed, among it the keys it left out and the users without an account.
  returned: when the file was imported
  type: str
stderr:
  description: What C(zepreg) printed on its standard error.
  returned: when the file was imported, or it failed
  type: str
rc:
  description: The exit status of the C(zepreg) command that failed.
  returned: failed
  type: int
  sample: 1
'''

import codecs
import os
import re
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule

DEFAULT_HIVE = '/var/lib/zepadmin/hklm.db'
ROOT = 'HKEY_LOCAL_MACHINE'
ZEP_LEVELS = ('SOFTWARE', 'Quillmar', 'ZEP')
ZEP_KEY = '\\'.join((ROOT,) + ZEP_LEVELS)
# Values whose data the diff does not show: a scrambled password is still a password.
SECRET_VALUES = ('VRNKPW',)
# zepreg's last word when the key to export does not exist.
NOT_FOUND = ': not found'
ASCII_UPPER = dict((ord(letter), ord(letter.upper())) for letter in 'abcdefghijklmnopqrstuvwxyz')


def fold(name):
    """A key or value name as the registry compares it: ASCII letters without case.

    Every other character is itself: a dotless i is no I, and an e with an accent is
    another name than an E with it.
    """
    return name.translate(ASCII_UPPER)


def _western_table():
    """Windows' Western code page over Latin-1, for the bytes 0x80 to 0x9F.

    The five bytes it leaves undefined stay the code points of their value.
    """
    table = {}
    for byte in range(0x80, 0xA0):
        try:
            table[byte] = bytearray([byte]).decode('cp1252')
        except UnicodeDecodeError:
            pass
    return table


WESTERN = _western_table()


def decode_regfile(data):
    """The file's text, decoded as zepreg decodes it."""
    if data.startswith(codecs.BOM_UTF16_LE):
        return data[2:].decode('utf-16-le', 'replace')
    if data.startswith(codecs.BOM_UTF8):
        return data[3:].decode('utf-8', 'replace')
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        return data.decode('latin-1').translate(WESTERN)


def split_lines(text):
    # Only CR and LF end a line in a regedit file, not the other breaks of Unicode.
    return re.split(r'\r\n|\r|\n', text)


def skip_quoted(line):
    """The rest of a line after the quoted name it begins with, or None."""
    at = 1
    while at < len(line):
        if line[at] == '\\':
            at += 2
            continue
        if line[at] == '"':
            return line[at + 1:]
        at += 1
    return None


def hex_continues(line):
    """Whether a value line's hex data goes on to the next line."""
    if line.startswith('"'):
        rest = skip_quoted(line)
        if rest is None:
            return False
    elif line.startswith('@'):
        rest = line[1:]
    else:
        return False
    rest = rest.lstrip(' \t')
    if not rest.startswith('='):
        return False
    data = rest[1:].lstrip(' \t')
    if fold(data[:3]) != 'HEX':
        return False
    return data.split(';', 1)[0].rstrip(' \t').endswith('\\')


def regfile_keys(data):
    """The names in the file's [KEY] and [-KEY] lines, in their order.

    Lines that continue hex data are no keys, even when they begin with [.
    """
    keys = []
    continued = False
    for raw in split_lines(decode_regfile(data)):
        line = raw.strip(' \t')
        if continued:
            if not line or line[0] in ';#':
                continue
            continued = line.split(';', 1)[0].rstrip(' \t').endswith('\\')
            continue
        if not line or line[0] in ';#':
            continue
        if line.startswith('['):
            if line.endswith(']'):
                name = line[1:-1]
                keys.append(name[1:] if name.startswith('-') else name)
            continue
        continued = hex_continues(line)
    return keys


def zep_key_levels(name):
    """The levels of a key inside ZEP's key below the root, or None for any other key.

    A 32-bit program's view (SOFTWARE\\WOW6432Node) names the same key.
    """
    levels = name.split('\\')
    if fold(levels[0]) != ROOT:
        return None
    levels = [level for level in levels[1:] if level]
    if len(levels) > 1 and fold(levels[0]) == 'SOFTWARE' and fold(levels[1]) == 'WOW6432NODE':
        del levels[1]
    if len(levels) < len(ZEP_LEVELS):
        return None
    if [fold(level) for level in levels[:len(ZEP_LEVELS)]] != [fold(level) for level in ZEP_LEVELS]:
        return None
    return levels


def keys_to_compare(names):
    """The file's keys inside ZEP's key, each once, less those below another.

    An export takes a key with all below it, so a key below another adds nothing.
    """
    chosen = []  # (folded levels, key name)
    for name in names:
        levels = zep_key_levels(name)
        if levels is None:
            continue
        folded = tuple(fold(level) for level in levels)
        if any(folded[:len(pair[0])] == pair[0] for pair in chosen):
            continue
        chosen = [pair for pair in chosen if pair[0][:len(folded)] != folded]
        chosen.append((folded, '\\'.join([ROOT] + levels)))
    return [pair[1] for pair in chosen]


class Zepreg(object):
    """zepreg run on one database: the real one, or a copy for check mode."""

    def __init__(self, module, binary, workdir, environ):
        self.module = module
        self.binary = binary
        self.workdir = workdir
        self.environ = environ

    def run(self, args):
        # No expansion of ~ or $: key names and paths go to zepreg as written.
        return self.module.run_command([self.binary] + args, check_rc=False,
                                       expand_user_and_vars=False,
                                       environ_update=self.environ)

    def fail(self, msg, rc, stdout, stderr):
        self.module.fail_json(msg=msg, rc=rc, stdout=stdout, stderr=stderr)

    def export(self, key, index):
        """The key's export as text, or None when there is no such key."""
        path = os.path.join(self.workdir, 'export-%d.reg' % index)
        rc, stdout, stderr = self.run(['export', key, path, '/y'])
        if rc != 0:
            if stderr.strip().endswith(NOT_FOUND):
                return None
            self.fail(stderr.strip() or 'zepreg could not export %s' % key, rc, stdout, stderr)
        with open(path, 'rb') as handle:
            text = decode_regfile(handle.read())
        os.remove(path)
        return text

    def export_all(self, keys):
        return [self.export(key, index) for index, key in enumerate(keys)]


def copy_zep_key(module, binary, workdir):
    """A new database in workdir that holds what ZEP's key holds, to try a file on.

    zepreg exports the key from the database, which it only reads, and imports the
    export into the copy: nothing is written to the database's folder, not even the
    files SQLite keeps beside a database while it is open. Without a database, or
    without ZEP's key, the copy is left for the import of the file to make.
    """
    copy = os.path.join(workdir, 'hklm.db')
    export = os.path.join(workdir, 'zep-key.reg')
    rc, stdout, stderr = Zepreg(module, binary, workdir, None).run(['export', ZEP_KEY, export, '/y'])
    if rc != 0 and stderr.strip().endswith(NOT_FOUND):
        return copy
    if rc == 0:
        rc, stdout, stderr = Zepreg(module, binary, workdir, dict(ZEPADMIN_HIVE=copy)).run(
            ['import', export])
    if rc != 0:
        module.fail_json(msg="cannot copy ZEP's key for check mode: %s" %
                         (stderr.strip() or 'zepreg ended with exit status %d' % rc),
                         rc=rc, stdout=stdout, stderr=stderr)
    os.remove(export)
    return copy


def merge(zepreg, src, keys):
    """Imports src with zepreg; the exports of keys before and after, and what it said."""
    before = zepreg.export_all(keys)
    rc, stdout, stderr = zepreg.run(['import', src])
    if rc != 0:
        zepreg.fail(stderr.strip() or 'zepreg could not import %s' % src, rc, stdout, stderr)
    return before, zepreg.export_all(keys), stdout, stderr


def secret_spans(lines):
    """(first line, line after, key, value name) of each secret value in export lines."""
    spans = []
    key = None
    at = 0
    while at < len(lines):
        line = lines[at]
        first = at
        at += 1
        if line.startswith('['):
            key = fold(line.strip('[]'))
            continue
        rest = skip_quoted(line) if line.startswith('"') else None
        if rest is None:
            continue
        name = line[1:len(line) - len(rest) - 1]
        if fold(name) not in SECRET_VALUES:
            continue
        # An export continues hex data with a backslash at the line's end.
        while lines[at - 1].endswith('\\') and at < len(lines):
            at += 1
        spans.append((first, at, key, name))
    return spans


def hide_secrets(text, other):
    """The export text with the data of secret values hidden.

    Each hidden value says whether its data differs from the same value in the
    other export, so that a changed password still shows in the diff.
    """
    lines = split_lines(text)
    other_lines = split_lines(other)
    others = dict(((key, fold(name)), other_lines[first:end])
                  for first, end, key, name in secret_spans(other_lines))
    for first, end, key, name in reversed(secret_spans(lines)):
        same = others.get((key, fold(name))) == lines[first:end]
        lines[first:end] = ['"%s"=(hidden%s)' % (name, '' if same else ', differs')]
    return '\n'.join(lines)


def export_body(text):
    """An export without its first line, the file header, which every export repeats."""
    if text is None:
        return ''
    lines = split_lines(text)
    return '\n'.join(lines[1:]).strip('\n') + '\n'


def diff_text(exports):
    """The exports of the keys that exist, one after the other, for a diff."""
    return ''.join(export_body(text) + '\n' for text in exports if text is not None)


def import_notes(stdout):
    """What zepreg import said beyond its word of success, one note a paragraph.

    It names keys it left out and users without an account, each list under a
    line of its own with its entries indented; Ansible shows a warning as one
    paragraph, so the entries follow their line.
    """
    notes = []
    for line in stdout.splitlines():
        if not line.strip() or line.strip() == 'The operation completed successfully.':
            continue
        if line[0] in ' \t' and notes:
            notes[-1] += ' ' + line.strip()
        else:
            notes.append(line.strip())
    return notes


def main():
    module = AnsibleModule(
        argument_spec=dict(src=dict(type='path', required=True)),
        supports_check_mode=True,
    )
    src = module.params['src']
    try:
        with open(src, 'rb') as handle:
            keys = keys_to_compare(regfile_keys(handle.read()))
    except (IOError, OSError) as error:
        module.fail_json(msg='cannot read %s: %s' % (src, error))

    binary = module.get_bin_path('zepreg', required=True)
    hive = os.environ.get('ZEPADMIN_HIVE') or DEFAULT_HIVE
    workdir = tempfile.mkdtemp(prefix='zep_regfile-')
    try:
        trial = Zepreg(module, binary, workdir,
                       dict(ZEPADMIN_HIVE=copy_zep_key(module, binary, workdir)))
        before, after, stdout, stderr = merge(trial, src, keys)
        if before != after and not module.check_mode:
            # Only a file that changes something is imported into the database: an
            # import of what is there already would still mark its keys written.
            real = Zepreg(module, binary, workdir, None)
            before, after, stdout, stderr = merge(real, src, keys)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    for note in import_notes(stdout):
        module.warn(note)
    result = dict(changed=before != after, compared_keys=keys, stdout=stdout, stderr=stderr)
    if module._diff:
        before_text, after_text = diff_text(before), diff_text(after)
        result['diff'] = dict(
            before=hide_secrets(before_text, after_text),
            after=hide_secrets(after_text, before_text),
            before_header='%s (keys in %s)' % (hive, src),
            after_header='%s (keys in %s)' % (hive, src),
        )
    module.exit_json(**result)


if __name__ == '__main__':
    main()
