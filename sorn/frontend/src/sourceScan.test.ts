// Texts from outside are always rendered as text: nothing in the front end
// builds markup from strings or runs strings as code.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { expect, it } from 'vitest';

const FORBIDDEN = [/innerHTML/, /outerHTML/, /dangerouslySetInnerHTML/, /insertAdjacentHTML/, /document\.write/, /\beval\s*\(/, /new Function\s*\(/];

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const file = path.join(dir, name);
    if (statSync(file).isDirectory()) return sources(file);
    return /\.(ts|tsx|js)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [file] : [];
  });
}

it('no source builds markup from text or evaluates text', () => {
  const root = path.resolve(__dirname, '..');
  const files = [...sources(path.join(root, 'src')), ...sources(path.join(root, 'public'))];
  expect(files.length).toBeGreaterThan(5);
  const hits = files.flatMap((file) => {
    const text = readFileSync(file, 'utf8');
    return FORBIDDEN.filter((pattern) => pattern.test(text)).map((pattern) => `${path.relative(root, file)}: ${pattern}`);
  });
  expect(hits).toEqual([]);
});
