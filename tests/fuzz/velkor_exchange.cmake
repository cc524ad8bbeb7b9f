# Fuzz targets: velkor_exchange
