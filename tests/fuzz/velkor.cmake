# Fuzz targets: velkor (configuration files picked by the user)
qzv_add_fuzz(configfile fuzz_configfile.cpp velkor_core)
