#pragma once

#include "context/AppContext.h"
#include "data/Database.h"
#include "data/Relations.h"
#include "platform/Prompter.h"
#include "platform/StandardMessages.h"
#include "widgets/FormDialog.h"

namespace kenby {

// An update form over one record buffer of type R: it keeps the record as read, tells whether the
// edited buffer differs from it, and writes it (an insert adds it, a change goes through the
// relation rules), reporting failures as the record engine does.
template <class R> class FormRecord : public FormDialog {
public:
    R& buffer() { return m_buffer; }
    const R& asRead() const { return m_read; }

    // A delete request: asks "Confirm Delete" and deletes through the relation rules; the form's
    // window is not opened.
    static Response deleteRecord(AppContext& ctx, const R& record)
    {
        return Relations::remove(ctx.db, record, true, ctx.prompter) ==
                       Relations::DeleteStatus::Deleted
                   ? Response::Completed
                   : Response::Cancelled;
    }

    // The static run of a form: a delete request asks "Confirm Delete" and deletes without opening
    // the window; the others open the form modally over the buffer.
    template <class Form, class... Extra>
    static Response runForm(AppContext& ctx, Request request, R& buffer, QWidget* parent,
                            Extra&&... extra)
    {
        if (request == Request::Delete)
            return deleteRecord(ctx, buffer);
        Form form(ctx, request, buffer, parent, std::forward<Extra>(extra)...);
        return form.FormDialog::run();
    }

protected:
    FormRecord(AppContext& ctx, const QString& procedure, Request request, R& buffer,
               QWidget* parent = nullptr)
        : FormDialog(ctx, procedure, request, parent)
        , m_buffer(buffer)
        , m_read(buffer)
    {
    }

    // The buffer as it stands now is the record as read (call after priming it).
    void markRead() { m_read = m_buffer; }

    bool isChanged() override
    {
        // An entry that does not fit its picture is a change the user has not finished.
        if (!fields().store())
            return true;
        return !(m_buffer == m_read);
    }

    SaveResult save() override { return writeBuffer(); }

    // Closing without saving leaves the buffer as it was read. A form that overrides this calls
    // it too.
    void abandon() override { m_buffer = m_read; }

    SaveResult writeBuffer()
    {
        return request() == Request::Insert ? insertBuffer() : updateBuffer();
    }

    // Adds the buffer. A duplicate key shows its message and the form stays as it is.
    SaveResult insertBuffer()
    {
        DbError e;
        if (context().db.insert(m_buffer, &e)) {
            m_read = m_buffer;
            return SaveResult::Saved;
        }
        if (e.duplicate)
            context().prompter.ask(StandardMessages::duplicateKey(e.keyDescription));
        else
            context().prompter.ask(StandardMessages::recordNotUpdated(e.text, e.table));
        return SaveResult::Stay;
    }

    // Writes the changed buffer through the relation rules. After a failure the "Record Update
    // Error" question decides: Yes writes again, No closes without saving, Cancel stays. A record
    // changed elsewhere is shown as it is stored now; ditto brings back what the user typed.
    SaveResult updateBuffer()
    {
        for (;;) {
            const Relations::UpdateResult r = Relations::update(context().db, m_buffer, m_read);
            if (r.ok()) {
                m_read = m_buffer;
                return SaveResult::Saved;
            }
            const int answer = Relations::reportUpdateFailure(r, context().prompter);
            if (r.status == Relations::UpdateStatus::ChangedElsewhere) {
                fields().remember(procedure());
                if (auto stored = context().db.template fetch<R>(m_buffer.pos.id)) {
                    m_buffer = *stored;
                    m_read = *stored;
                    fields().load();
                }
                return SaveResult::Stay;
            }
            if (answer == ButtonYes) {
                context().db.retryServer(); // asked by the user: tried at once
                continue;
            }
            return answer == ButtonNo ? SaveResult::CloseWithoutSaving : SaveResult::Stay;
        }
    }

private:
    R& m_buffer;
    R m_read;
};

} // namespace kenby
