// Owner of the header precompiled once for the win64 platform code (td_code_pch.h).
