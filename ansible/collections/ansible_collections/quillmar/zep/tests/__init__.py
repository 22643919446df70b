# Run as `python3 -m unittest discover` from the collection's root, the tests
# import the collection as Ansible does, from the folder that holds
# ansible_collections/; ansible-test puts it on the path itself.
import os
import sys

_COLLECTIONS = os.path.abspath(os.path.join(os.path.dirname(__file__), *(['..'] * 4)))
if _COLLECTIONS not in sys.path:
    sys.path.insert(0, _COLLECTIONS)

try:
    import ansible  # noqa: F401
except ImportError:
    raise ImportError('%s has no ansible-core to import; run the tests with a Python that has it '
                      '(on Debian, /usr/bin/python3 with the package ansible-core)' % sys.executable)
