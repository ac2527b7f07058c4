// The types that the graph operations of IndexDatabase take and return.
#pragma once

#include "Storage/IndexDatabase/ExtractionPlan.h"
#include "Storage/IndexDatabase/GraphErrors.h"
#include "Storage/IndexDatabase/GraphResults.h"
