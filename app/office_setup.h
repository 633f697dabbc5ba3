#pragma once

struct TOfficeFolder;

// Makes the office's folder ready before the program opens it. An office in the user's data
// folder (an installed program) gets the folder, each shipped template it has none of (one it
// has, edited or not, is never touched) and, when it has no database, a new one as
// heqi_createdb makes it; books kept on a server (booksOnServer) get no database file. A folder
// beside the program is left as it is.
// Returns true when the database was created now: the first start of this user's books.
// Throws TUserError, in words for the clerk, when the folder, a template or the database
// cannot be made.
bool prepareOfficeFolder(const TOfficeFolder &folder, bool booksOnServer = false);
