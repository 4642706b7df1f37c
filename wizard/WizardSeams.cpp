/*
 * Answers a message request through the seam when one is set; otherwise it runs a modal box and
 * returns the button that closed it.
 */
#include "WizardSeams.h"

namespace glimmer::wizard {

QMessageBox::StandardButton ShowMessage(QWidget* owner, const WizardSeams& seams,
                                        const MessageRequest& request) {
    if (seams.answerMessage) return seams.answerMessage(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, owner);
    if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace glimmer::wizard
