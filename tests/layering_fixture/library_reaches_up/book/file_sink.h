// The class's own code, which no module below it may include.
