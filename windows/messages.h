#pragma once
// The windows' messages to the user, in the windows' language. They are kept
// together here, apart from the controls' captions, so that they can be put
// into another language in one place.
#include <QString>

#include "control/data_folder.h"
#include "control/ports.h"

namespace quentra::desktop {

// Names the entry as its caption does, says what is wrong with the value
// typed there and what the entry takes.
QString TubeRefusalMessage(const TubeRefusal& refusal);

// No folder looked in holds the four data files: names each folder tried,
// in order, with the files it lacks.
QString DataFilesMissingMessage(const DataFolderSearch& search);

}  // namespace quentra::desktop
