#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: zep_user
short_description: Manage a user of ZEP
version_added: 5.4.0
description:
  - Adds, changes and deletes a user in ZEP's database through ZEP Administrator's
    C(zepuser) command, which must be installed on the managed host.
  - Only the options given are changed; an option left out keeps what the user has.
  - Runs C(zepuser set) for I(state=present) and C(zepuser delete) for I(state=absent).
    Whether anything changed is what C(zepuser) says.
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
    details: The user's record before and after, as C(zepuser) reports it.
  platform:
    platforms: posix
options:
  name:
    description:
      - The ZEP user's name.
    type: str
    required: true
  state:
    description:
      - C(present) creates the user or brings it to the options given.
      - C(absent) deletes the user's record.
    type: str
    choices: [present, absent]
    default: present
  home:
    description:
      - The user's home directory (C(HOMEDIR)).
    type: str
  admin:
    description:
      - Whether the user is a ZEP administrator (C(ADMINKEY)).
    type: bool
  same_as:
    description:
      - The template user whose settings this user shares (C(ENVSAMEAS)).
      - An empty string removes the template.
    type: str
  env:
    description:
      - Environment variables of the user, names to values.
      - A variable whose value is null is removed.
      - Quote values that YAML would read as booleans, such as C("yes"); the module refuses a boolean.
    type: dict
  exclusive_env:
    description:
      - Remove every variable of the user that I(env) does not name.
      - Needs I(env); I(env={}) removes all of them.
    type: bool
    default: false
  create_account:
    description:
      - Create the account on this machine as well when the user has none, as ZEP Administrator's account dialog does.
      - Needs I(home), an absolute path; the folder is made when missing and handed to the new account.
      - Only when the user is made; for a ZEP user that exists it changes nothing.
    type: bool
    default: false
  full_name:
    description:
      - The full name of a new user's record, when ZEP keeps its users in its database (registry-password mode).
      - In account mode C(zepuser) refuses it for an account it creates; use I(description).
    type: str
  description:
    description:
      - The description (comment) of an account that C(zepuser) creates, or of a new record in registry-password mode.
    type: str
  password:
    description:
      - The password of an account that C(zepuser) creates, or of a new record when ZEP keeps passwords in its database; at most 14 characters, as ZEP Administrator's account dialog takes it.
      - Only when the account or record is made; the password of one that exists is left as it is.
      - Given to C(zepuser) on its standard input, never on its command line.
      - Must be one line.
    type: str
notes:
  - Needs root on the managed host, as C(zepuser) does.
  - Options other than I(name) are ignored, with a warning, when I(state=absent).
seealso:
  - module: quillmar.zep.zep_options
  - module: quillmar.zep.zep_regfile
'''

EXAMPLES = r'''
- name: Jane is a ZEP administrator with her own home
  quillmar.zep.zep_user:
    name: jdoe
    home: /home/jdoe
    admin: true

- name: Bob takes his settings from the template user, and exactly these variables
  quillmar.zep.zep_user:
    name: bob
    same_as: template
    env:
      LANG: en_US.UTF-8
      ZEPPATH: $HOME/zep
    exclusive_env: true

- name: A new account for Carol, its password from the vault
  quillmar.zep.zep_user:
    name: carol
    create_account: true
    home: /home/carol
    description: Carol Smith
    password: "{{ vault_carol_password }}"

- name: Dave's record is gone
  quillmar.zep.zep_user:
    name: dave
    state: absent
'''

RETURN = r'''
msg:
  description: What C(zepuser) said it did.
  returned: always
  type: str
  sample: 'jdoe changed: administrator; variable LANG=en_GB'
user:
  description:
    - The user's record after the task, or what it would be in check mode.
    - Null when there is no such user.
  returned: success
  type: dict
  sample:
    name: jdoe
    home: /home/jdoe
    admin: true
    same_as: null
    env:
      LANG: en_US.UTF-8
rc:
  description: The exit status of C(zepuser); 3 when the account system did not answer.
  returned: failed
  type: int
  sample: 3
'''

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import string_types
from ansible_collections.quillmar.zep.plugins.module_utils.zepuser import (
    diff_of, run_zepuser, yes_no)

# Options of state=present, in the order their switches go on zepuser's command line.
PRESENT_ONLY = ('home', 'admin', 'same_as', 'env', 'full_name', 'description', 'password')


def env_switches(env, exclusive):
    """--env and --unset-env switches for the variables, in the playbook's order."""
    args = []
    for key, value in env.items():
        if not isinstance(key, string_types) or not key or '=' in key:
            raise ValueError('env: %r is not a variable name' % (key,))
        if value is None:
            # With exclusive_env a variable left out of --env goes anyway.
            if not exclusive:
                args += ['--unset-env', key]
            continue
        if isinstance(value, bool):
            raise ValueError('env: the value of %s is a boolean; quote it to give the text' % key)
        if isinstance(value, (dict, list)):
            raise ValueError('env: the value of %s is not a text' % key)
        args += ['--env', '%s=%s' % (key, value)]
    return args


def zepuser_args(params):
    """zepuser's verb and switches for the module's parameters.

    Raises ValueError for parameters zepuser could not be given.
    """
    name = params['name']
    # zepuser would read a name beginning with - as a switch.
    if not name or name.startswith('-'):
        raise ValueError('name: %r is not a user name' % name)
    if params['state'] == 'absent':
        return ['delete', name]
    args = ['set', name]
    if params['home'] is not None:
        args += ['--home', params['home']]
    if params['admin'] is not None:
        args += ['--admin', yes_no(params['admin'])]
    if params['same_as'] is not None:
        args += ['--same-as', params['same_as']] if params['same_as'] else ['--no-same-as']
    if params['exclusive_env'] and params['env'] is None:
        raise ValueError('exclusive_env needs env; env: {} removes every variable')
    if params['env'] is not None:
        args += env_switches(params['env'], params['exclusive_env'])
    if params['exclusive_env']:
        args.append('--exclusive-env')
    if params['create_account']:
        args.append('--create-account')
    if params['full_name'] is not None:
        args += ['--full-name', params['full_name']]
    if params['description'] is not None:
        args += ['--description', params['description']]
    if params['password'] is not None:
        # zepuser takes the first line; a second would be lost without a word.
        if '\n' in params['password'] or '\r' in params['password']:
            raise ValueError('password: a password is one line')
        args.append('--password-stdin')
    return args


def main():
    module = AnsibleModule(
        argument_spec=dict(
            name=dict(type='str', required=True),
            state=dict(type='str', default='present', choices=['present', 'absent']),
            home=dict(type='str'),
            admin=dict(type='bool'),
            same_as=dict(type='str'),
            env=dict(type='dict'),
            exclusive_env=dict(type='bool', default=False),
            create_account=dict(type='bool', default=False),
            full_name=dict(type='str'),
            description=dict(type='str'),
            password=dict(type='str', no_log=True),
        ),
        supports_check_mode=True,
    )
    params = module.params
    if params['state'] == 'absent':
        ignored = [option for option in PRESENT_ONLY if params[option] is not None]
        ignored += [option for option in ('exclusive_env', 'create_account') if params[option]]
        if ignored:
            module.warn('state=absent deletes the user; ignored: %s' % ', '.join(ignored))
    try:
        args = zepuser_args(params)
    except ValueError as error:
        module.fail_json(msg=str(error))
    password = params['password'] if params['state'] == 'present' else None
    reply = run_zepuser(module, args, password=password)
    result = dict(changed=reply['changed'], msg=reply.get('msg', ''), user=reply.get('after'))
    if module._diff:
        result['diff'] = diff_of(reply, 'ZEP user %s' % params['name'])
    module.exit_json(**result)


if __name__ == '__main__':
    main()
