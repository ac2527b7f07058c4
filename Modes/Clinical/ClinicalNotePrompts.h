// Everything the clinical-note feature tells the language model and how it
// reads the answers back: formats, evidence extraction, plan threads and the
// evidence record.
#pragma once

#include "Modes/Clinical/EvidenceExtraction.h"
#include "Modes/Clinical/EvidenceFact.h"
#include "Modes/Clinical/EvidenceKind.h"
#include "Modes/Clinical/EvidenceRecord.h"
#include "Modes/Clinical/FactRendering.h"
#include "Modes/Clinical/Format.h"
#include "Modes/Clinical/PlanThreads.h"
#include "Modes/Clinical/RuleTexts.h"
#include "Modes/Clinical/SectionPrompts.h"
#include "Modes/Clinical/TurnTable.h"
