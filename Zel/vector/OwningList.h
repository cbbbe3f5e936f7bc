// The owning list under every feature list now lives with the platform's
// containers (platform/OwningList.h), below the georeference's control
// points, which hold theirs in it too.
#ifndef ZEL_VECTOR_OWNINGLIST_H
#define ZEL_VECTOR_OWNINGLIST_H

#include "platform/OwningList.h"

#endif
