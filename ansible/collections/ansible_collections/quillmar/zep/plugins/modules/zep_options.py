#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: zep_options
short_description: Set ZEP Administrator's options
version_added: 5.4.0
description:
  - Sets the options that ZEP Administrator keeps in ZEP's database, through its
    C(zepuser options) command, which must be installed on the managed host.
  - Only the options given are changed; an option left out keeps its setting.
    With none given the task changes nothing and returns the options as they are.
author:
  - ZEP Administrator team <zepadmin@quillmar.com> (!UNKNOWN)
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Runs C(zepuser) with C(--check), which writes nothing and reports what it would change.
  diff_mode:
    support: full
    details: The options before and after, as C(zepuser) reports them.
  platform:
    platforms: posix
options:
  name_display:
    description:
      - How ZEP Administrator shows a user who has a full name (C(NameDisplay)).
      - C(0) the user name, C(1) the full name, C(2) the user name with the full name in
        brackets, C(3) the full name with the user name in brackets.
    type: int
    choices: [0, 1, 2, 3]
  domain:
    description:
      - The domain of the users' accounts (C(Domain)).
      - An empty string removes it.
    type: str
  add_by_name:
    description:
      - Whether users are added by typing their names rather than by picking them from a list
        (C(AvoidUserList)).
    type: bool
notes:
  - Needs root on the managed host, as C(zepuser) does.
seealso:
  - module: quillmar.zep.zep_user
'''

EXAMPLES = r'''
- name: Users are added by name, in the EXAMPLE domain
  quillmar.zep.zep_options:
    add_by_name: true
    domain: EXAMPLE
    name_display: 2

- name: No domain
  quillmar.zep.zep_options:
    domain: ""

- name: Read the options
  quillmar.zep.zep_options:
  register: zep
'''

RETURN = r'''
msg:
  description: What C(zepuser) said it did.
  returned: always
  type: str
  sample: options changed
options:
  description: The options after the task, or what they would be in check mode.
  returned: success
  type: dict
  sample:
    name_display: 2
    domain: null
    add_by_name: false
rc:
  description: The exit status of C(zepuser).
  returned: failed
  type: int
  sample: 1
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quillmar.zep.plugins.module_utils.zepuser import (
    diff_of, run_zepuser, yes_no)


def zepuser_args(params):
    """zepuser's verb and switches for the module's parameters."""
    args = ['options']
    if params['name_display'] is not None:
        args += ['--name-display', str(params['name_display'])]
    if params['domain'] is not None:
        args += ['--domain', params['domain']] if params['domain'] else ['--no-domain']
    if params['add_by_name'] is not None:
        args += ['--add-by-name', yes_no(params['add_by_name'])]
    return args


def main():
    module = AnsibleModule(
        argument_spec=dict(
            name_display=dict(type='int', choices=[0, 1, 2, 3]),
            domain=dict(type='str'),
            add_by_name=dict(type='bool'),
        ),
        supports_check_mode=True,
    )
    reply = run_zepuser(module, zepuser_args(module.params))
    result = dict(changed=reply['changed'], msg=reply.get('msg', ''), options=reply.get('after'))
    if module._diff:
        result['diff'] = diff_of(reply, 'ZEP options')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
