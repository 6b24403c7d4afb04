"""A host that misuses the module: mypy must report an error on each line
marked `# error`, and on no other."""
import mybook

book = mybook.load("book.dat")
book.book_id = "seven"  # error
lesson_id: str = book.lessons[0].lesson_id  # error
mybook.load(42)  # error
book.lessons[0].key_sentences[0].englsh  # error
