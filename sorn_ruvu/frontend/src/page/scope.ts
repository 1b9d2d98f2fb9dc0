import { options, type VNode } from 'preact';

// The attribute that narrows the page's own style sheet to the elements the
// page renders: the style kit's elements (tooltips, backdrops it creates) and
// the road canvases keep their own look.
export const SCOPE_ATTRIBUTE = 'data-sr';

let installed = false;

// Adds the scope attribute to every element vnode once, through Preact's
// vnode hook. Canvases stay unscoped: the roads draw their own pixels.
export function installStyleScope() {
  if (installed) return;
  installed = true;
  const previous = options.vnode;
  options.vnode = (vnode: VNode) => {
    if (typeof vnode.type === 'string' && vnode.type !== 'canvas') {
      (vnode.props as Record<string, unknown>)[SCOPE_ATTRIBUTE] = '';
    }
    previous?.(vnode);
  };
}
