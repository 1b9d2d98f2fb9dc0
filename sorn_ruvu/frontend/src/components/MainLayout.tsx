import type { ComponentChildren } from 'preact';

export function MainLayout({ children }: { children: ComponentChildren }) {
  return <main class="main-content">{children}</main>;
}
