#pragma once

#include <QString>

// The installation's asset folder: "assets" next to the executable. The
// environment variable ROSTELA_ASSET_DIR points elsewhere (tests, the demo).
QString installationAssetDir();
