// A data module that reads the main window: the layer check must refuse it.
#include "client/data/tdmodonto.h"
#include "client/shell/tfrm000.h"
#include "platform/data/dataset.h"
