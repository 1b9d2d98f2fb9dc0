import { fileURLToPath } from 'node:url';
import { pageTestGlobalSetup } from '@sorn/page-tests';

export default pageTestGlobalSetup(fileURLToPath(new URL('../..', import.meta.url)));
