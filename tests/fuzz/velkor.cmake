# Fuzz targets: velkor
