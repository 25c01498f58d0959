function tests = test_large_dims
% Arrays with 2^31 rows or columns (and no elements) raise moduleName:tooLarge,
% with every argument unchanged. A function-based test, so that each case can
% be filtered by an assumption (reported as skipped, not failed) where the
% host cannot make such an array or does not hand it to the plug-in: MATLAB
% may refuse an array of 2^31 rows or columns for a MEX file built with
% -compatibleArrayDims before the plug-in runs. A case passes only on the
% module's own moduleName:tooLarge; no error, or another of the module's
% errors, fails it.
  tests = functiontests(localfunctions);
end

function testPyramidReduceColumns(testCase)
  checkTooLarge(testCase, 'pyramidReduce', @() {zeros(0, 2^31)});
end

function testPyramidReduceRows(testCase)
  checkTooLarge(testCase, 'pyramidReduce', @() {zeros(2^31, 0)});
end

function testPackMapStackColumns(testCase)
  checkTooLarge(testCase, 'packMapStack', @() {zeros(0, 2^31), [1 1]});
end

function testLocalMaximaStatsColumns(testCase)
  checkTooLarge(testCase, 'localMaximaStats', @() {zeros(0, 2^31), 0});
end

function testNormalizeColumnsColumns(testCase)
  checkTooLarge(testCase, 'normalizeColumns', @() {zeros(0, 2^31)});
end

function testNormalizeColumnsRows(testCase)
  checkTooLarge(testCase, 'normalizeColumns', @() {zeros(2^31, 0)});
end

function testSpreadAccumulateRows(testCase)
  checkTooLarge(testCase, 'spreadAccumulate', @() {zeros(2^31, 0), [0 1 0], 4});
end

function checkTooLarge(testCase, name, makeArgs)
% The arguments are made inside the test, so that a host that cannot make
% them filters the test; an error that does not come from the module (its
% identifier does not start with NAME:) filters it too.
  try
    args = makeArgs();
  catch err
    testCase.assumeFail(sprintf('this host cannot make the arguments of %s: %s', name, err.message));
  end
  id = '';
  try
    feval(name, args{:});
  catch err
    id = err.identifier;
  end
  assert(~isempty(id), '%s raised no error; expected %s:tooLarge', name, name);
  testCase.assumeTrue(strncmp(id, [name ':'], numel(name) + 1), ...
                      sprintf(['the host raised "%s" before %s ran: it does not hand the ' ...
                               'plug-in an array of 2^31 rows or columns'], id, name));
  assertErrorKeeps(name, args, [name ':tooLarge']);
end
