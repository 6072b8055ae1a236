// The data directory is the only build setting the program has. It sits alone in this
// file so that the tests can build the game a second time with another directory.
#include "shardfield/setup.h"

#ifndef SHARDFIELD_DATA_DIR
#error "SHARDFIELD_DATA_DIR must name the directory holding images/ (with a trailing slash)"
#endif

namespace shardfield {

const char *data_dir()
{
    return SHARDFIELD_DATA_DIR;
}

const char *background_path()
{
    return SHARDFIELD_DATA_DIR "images/redspot.jpg";
}

const char *icon_path()
{
    return SHARDFIELD_DATA_DIR "images/icon.png";
}

}  // namespace shardfield
