// Only here to give the shared precompiled headers of the tests a target.
