// The texts a translators' file brings back (content/table_rows.h), set
// through the edit model as one step: all of them, or, where one is
// refused, none.
#ifndef MYBOOK_DOCUMENT_TABLE_APPLY_H_
#define MYBOOK_DOCUMENT_TABLE_APPLY_H_

#include <string>
#include <vector>

#include "content/table_rows.h"
#include "document/book_edits.h"

namespace mybook {

// Sets every change through `editor`, whose document's tree the changes
// were read against, as one step of its history. On a refusal the document
// is as it was, and `*where` (when given) names the change's place in the
// file.
Status ApplyTableChanges(const std::vector<content::TableChange>& changes, BookEditor* editor,
                         std::string* where = nullptr);

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_TABLE_APPLY_H_
