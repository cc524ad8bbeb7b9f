# Fuzz targets: dimsal
