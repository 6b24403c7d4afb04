"""A typed host of the installed module: mypy --strict passes it, with the
types of the module's stub package (mybook-stubs)."""
import sys
from typing import List

import mybook


def key_sentences(path: str) -> List[str]:
    book: mybook.Book = mybook.load(path)
    texts: List[str] = []
    for lesson in book.lessons:
        for sentence in lesson.key_sentences:
            texts.append(f"{sentence.sentence_id}: {sentence.english}")
    return texts


def main() -> int:
    try:
        for text in key_sentences(sys.argv[1]):
            print(text)
    except mybook.BookError as e:
        print(e.message, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
