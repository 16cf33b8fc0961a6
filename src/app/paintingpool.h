#pragma once

// Qt's raster engine shares every big fill out to Qt's global thread pool,
// which grows to a thread per core inside the first paint (8 on a 15-core PC)
// and wakes them at each poll's repaint of the record's scroll bar. For a
// window this size one helper draws as fast, and each thread held costs its
// stack and its heap. Nothing of ours runs on that pool. Called once the
// application object exists, as the tool does, by whatever measures it.
void ConfinePaintingPool();
