/*
 * Runs FcInit() on a thread that is joined at most once.
 */
#include "FontConfiguration.h"

#include <fontconfig/fontconfig.h>

FontConfigurationReader::FontConfigurationReader() : reader_([] { FcInit(); }) { }

FontConfigurationReader::~FontConfigurationReader()
{
    // Destroying a std::thread that is still joinable terminates the program.
    wait();
}

void FontConfigurationReader::wait()
{
    if (reader_.joinable())
        reader_.join();
}
