// Stands for the public class header, so that including it is no reach
// into another folder.
