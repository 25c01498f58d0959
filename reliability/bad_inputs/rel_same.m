function same = rel_same(a, b)
%REL_SAME  True when a and b have the same class, size and contents; real full
%   double arrays are compared bit for bit (signs of zeros and NaN payloads).
  same = strcmp(class(a), class(b)) && isequal(size(a), size(b));
  if ! same
    return;
  end
  if isa(a, 'double') && isreal(a) && ! issparse(a) && isreal(b) && ! issparse(b)
    same = isempty(bitsProblem(a, b));
  elseif isa(a, 'function_handle')
    same = strcmp(func2str(a), func2str(b));
  else
    same = isequaln(a, b);
  end
end
