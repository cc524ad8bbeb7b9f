# Fuzz targets: transducer (configuration files picked by the user, and the replies the
# configuration tool judges at its deadline)
qzv_add_fuzz(configfile fuzz_configfile.cpp transducer)
qzv_add_fuzz(velkor_reply fuzz_velkor_reply.cpp transducer)
