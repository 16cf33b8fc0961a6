#pragma once

// Qt's own texts (message box buttons, a text box's context menu) in Chinese,
// like the rest of the window, whatever the system's language. Looks in Qt's
// translations folder (a Windows deployment's, through its qt.conf), then in
// "translations" beside the executable. Returns whether they were found.
bool LoadQtChinese();
