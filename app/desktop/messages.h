#pragma once
// The windows' messages to the user, in the windows' language. They are kept
// together here, apart from the controls' captions, so that they can be put
// into another language in one place.
#include <QString>
#include <string>

#include "physics_data/data_files.h"
#include "run_state/data_folder.h"
#include "run_state/ports.h"

namespace quentra::desktop {

// Names the entry as its caption does, says what is wrong with the value
// typed there and what the entry takes.
QString TubeRefusalMessage(const TubeRefusal& refusal);

// No folder looked in holds the four data files: names each folder tried,
// in order, with the files it lacks.
QString DataFilesMissingMessage(const DataFolderSearch& search);

// A data file in `folder` (empty: the working directory) could not be read:
// names the file and the folder it was read from, says why a working
// directory is read before the installed data, says what is wrong where
// (line and column) in plain words, and keeps the loader's own account as
// the last line, for whoever mends the file.
QString DataFileDamagedMessage(const std::string& folder, const DataFileError& error);

// A batch found no way to go on; `detail` is the core's account.
QString SimulationStoppedMessage(const std::string& detail);

}  // namespace quentra::desktop
