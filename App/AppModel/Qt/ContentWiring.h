// The window app's bindings of the content services: the document store and
// the writer registry's erasure generation from the document operations, and
// a main-thread hop onto Qt's GUI thread.
#pragma once

#include "App/ContentServices/ContentServices.h"

namespace tessary::app {

ContentServiceBindings withWindowThreads(ContentServiceBindings bindings);

}  // namespace tessary::app
