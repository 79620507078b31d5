// The page's elements: each is in index.html, so a missing one (or one of
// another kind) is a fault of the page, reported at once rather than as a
// later null.

/**
 * The element with this id, of this kind (HTMLElement unless given).
 * @template {HTMLElement} [T=HTMLElement]
 * @param {string} id
 * @param {{ new (): T, prototype: T }} [kind]
 * @returns {T}
 */
export function byId(id, kind) {
  return checked(document.getElementById(id), `#${id}`, kind);
}

/**
 * The first element under root that the selector names, of this kind.
 * @template {Element} [T=HTMLElement]
 * @param {ParentNode} root
 * @param {string} selector
 * @param {{ new (): T, prototype: T }} [kind]
 * @returns {T}
 */
export function part(root, selector, kind) {
  return checked(root.querySelector(selector), selector, kind);
}

/**
 * @template {Element} T
 * @param {Element | null} element
 * @param {string} name
 * @param {{ new (): T, prototype: T }} [kind]
 * @returns {T}
 */
function checked(element, name, kind) {
  const want = kind || HTMLElement;
  if (!(element instanceof want)) throw new Error(`the page has no ${name}${kind ? ` of type ${kind.name}` : ''}`);
  return /** @type {T} */ (element);
}
