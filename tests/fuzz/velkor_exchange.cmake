# Fuzz targets: velkor_exchange (the replies the configuration tool judges at its deadline)
qzv_add_fuzz(velkor_reply fuzz_velkor_reply.cpp velkor_core)
