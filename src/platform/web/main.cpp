// prostate-consult in the browser: the same screens on the page's terminal.
#include "flow/flow.hpp"
#include "platform/web/page.hpp"

int main() { return web::run_on_page(dialogue::run_dialogue); }
