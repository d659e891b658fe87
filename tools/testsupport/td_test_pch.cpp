// Owner of the header precompiled once for every test program (td_test_pch.h).
