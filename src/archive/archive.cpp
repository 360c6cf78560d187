// The archive reader and the archive-aware file layer live in this folder.
